#include "ComServerTable.h"

#include <vector>

#include <orvane/platform/kernel.h>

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
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) return CO_E_DLLNOTFOUND;
  auto getClassObject =
      reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (getClassObject == nullptr) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  auto canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));

  bool alreadyKept = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Another thread loaded it meanwhile, or another path names the same file.
    *server = FindLocked(module);
    if (*server != nullptr) {
      alreadyKept = true;
    } else {
      m_servers.push_back(Server{path, module, getClassObject, canUnloadNow, 0});
      *server = &m_servers.back();
    }
    ++(*server)->activeCalls;
  }
  // The table keeps one loader reference per server; this one was extra.
  if (alreadyKept) FreeLibrary(module);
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

CComServerTable::Server* CComServerTable::FindLocked(HMODULE module) {
  for (Server& server : m_servers)
    if (server.module == module) return &server;
  return nullptr;
}

// Unloading runs the server's detach, which may wait for its own threads; it runs with the
// table unlocked so that those threads can still use COM. A server loaded again before
// its FreeLibrary here gets a fresh reference and survives.
void CComServerTable::FreeUnused() {
  std::vector<HMODULE> unloading;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_servers.begin(); it != m_servers.end();) {
      if (it->activeCalls == 0 && it->canUnloadNow != nullptr && it->canUnloadNow() == S_OK) {
        unloading.push_back(it->module);
        it = m_servers.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (HMODULE module : unloading) FreeLibrary(module);
}
