#include "support/InprocServer.h"

#include <dlfcn.h>

namespace inproc {

namespace {

HRESULT CallExport(const std::string& serverPath, const char* name, int loadFlags) {
  void* library = dlopen(serverPath.c_str(), loadFlags);
  if (library == nullptr) return E_FAIL;
  typedef HRESULT (*Export)();
  const auto function = reinterpret_cast<Export>(dlsym(library, name));
  const HRESULT result = function != nullptr ? function() : E_FAIL;
  dlclose(library);
  return result;
}

}  // namespace

HRESULT Register(const std::string& serverPath) {
  return CallExport(serverPath, "DllRegisterServer", RTLD_NOW);
}

HRESULT Unregister(const std::string& serverPath) {
  return CallExport(serverPath, "DllUnregisterServer", RTLD_NOW);
}

HRESULT CanUnloadNow(const std::string& serverPath) {
  return CallExport(serverPath, "DllCanUnloadNow", RTLD_NOW | RTLD_NOLOAD);
}

bool IsLoaded(const std::string& libraryPath) {
  void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

}  // namespace inproc
