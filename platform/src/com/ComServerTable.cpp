#include "ComServerTable.h"

#include <dlfcn.h>
#include <link.h>

#include <vector>

namespace {

// dlsym on a handle also searches the library's dependencies; a server's export must be its
// own, as GetProcAddress would find it.
void* FindOwnExport(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) return nullptr;
  link_map* library = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &library) != 0) return nullptr;
  Dl_info info{};
  link_map* owner = nullptr;
  if (dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0) return nullptr;
  return owner == library ? symbol : nullptr;
}

}  // namespace

CComServerTable& CComServerTable::Instance() {
  static CComServerTable* const table = new CComServerTable();
  return *table;
}

HRESULT CComServerTable::UseServer(const std::string& path,
                                   const std::function<HRESULT(LPFNGETCLASSOBJECT)>& use) {
  Server* server = nullptr;
  const HRESULT loaded = Pin(path, &server);
  if (FAILED(loaded)) return loaded;
  const HRESULT result = use(server->getClassObject);
  Unpin(server);
  return result;
}

// The server is called with the table unlocked, so a server that activates other classes,
// or that waits at unload for a thread doing so, cannot deadlock on the table; the pin keeps
// FreeUnused from unloading it meanwhile.
HRESULT CComServerTable::Pin(const std::string& path, Server** server) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if ((*server = FindLocked(path)) != nullptr) {
      ++(*server)->activeCalls;
      return S_OK;
    }
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return CO_E_DLLNOTFOUND;
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(FindOwnExport(handle, "DllGetClassObject"));
  if (getClassObject == nullptr) {
    dlclose(handle);
    return CO_E_ERRORINDLL;
  }
  auto canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(FindOwnExport(handle, "DllCanUnloadNow"));

  bool alreadyKept = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Another thread loaded it meanwhile, or another path names the same file.
    *server = FindLocked(handle);
    if (*server != nullptr) {
      alreadyKept = true;
    } else {
      m_servers.push_back(Server{path, handle, getClassObject, canUnloadNow, 0});
      *server = &m_servers.back();
    }
    ++(*server)->activeCalls;
  }
  // The table keeps one dlopen reference per server; this one was extra.
  if (alreadyKept) dlclose(handle);
  return S_OK;
}

void CComServerTable::Unpin(Server* server) {
  std::lock_guard<std::mutex> guard(m_lock);
  --server->activeCalls;
}

CComServerTable::Server* CComServerTable::FindLocked(const std::string& path) {
  for (Server& server : m_servers)
    if (server.path == path) return &server;
  return nullptr;
}

CComServerTable::Server* CComServerTable::FindLocked(void* handle) {
  for (Server& server : m_servers)
    if (server.handle == handle) return &server;
  return nullptr;
}

// dlclose runs the server's detach, which may wait for its own threads; it runs with the
// table unlocked so that those threads can still use COM. A server loaded again before
// its dlclose here gets a fresh reference from dlopen and survives.
void CComServerTable::FreeUnused() {
  std::vector<void*> unloading;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_servers.begin(); it != m_servers.end();) {
      if (it->activeCalls == 0 && it->canUnloadNow != nullptr && it->canUnloadNow() == S_OK) {
        unloading.push_back(it->handle);
        it = m_servers.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (void* handle : unloading) dlclose(handle);
}
