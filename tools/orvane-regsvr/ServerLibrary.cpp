#include "ServerLibrary.h"

#include <unistd.h>

namespace {

std::string LoadablePath(const std::string& path) {
  if (path.find('/') == std::string::npos && access(path.c_str(), F_OK) == 0) return "./" + path;
  return path;
}

}  // namespace

CServerLibrary::CServerLibrary(const std::string& path)
    : m_module(LoadLibraryA(LoadablePath(path).c_str())) {
  if (m_module == nullptr) m_loadError = GetLastError();
}

CServerLibrary::~CServerLibrary() {
  if (m_module != nullptr) FreeLibrary(m_module);
}

FARPROC CServerLibrary::FindExport(const char* name) const {
  return m_module != nullptr ? GetProcAddress(m_module, name) : nullptr;
}
