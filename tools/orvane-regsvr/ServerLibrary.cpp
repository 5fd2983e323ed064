#include "ServerLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

std::string LoadablePath(const std::string& path) {
  if (path.find('/') == std::string::npos && access(path.c_str(), F_OK) == 0) return "./" + path;
  return path;
}

}  // namespace

CServerLibrary::CServerLibrary(const std::string& path)
    : m_handle(dlopen(LoadablePath(path).c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (m_handle == nullptr) {
    const char* reason = dlerror();
    m_loadError = reason != nullptr ? reason : "unknown reason";
  }
}

CServerLibrary::~CServerLibrary() {
  if (m_handle != nullptr) dlclose(m_handle);
}

void* CServerLibrary::FindExport(const char* name) const {
  if (m_handle == nullptr) return nullptr;
  void* symbol = dlsym(m_handle, name);
  if (symbol == nullptr) return nullptr;
  link_map* library = nullptr;
  if (dlinfo(m_handle, RTLD_DI_LINKMAP, &library) != 0) return nullptr;
  Dl_info info{};
  link_map* owner = nullptr;
  if (dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0) return nullptr;
  return owner == library ? symbol : nullptr;
}
