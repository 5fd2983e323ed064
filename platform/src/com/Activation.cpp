#include <functional>
#include <string>

#include <orvane/platform/com.h>
#include <orvane/platform/registry.h>

#include "ComServerTable.h"
#include "ComThreadState.h"

namespace {

constexpr int kGuidTextSize = 39;

std::string ServerKeyPath(REFCLSID rclsid) {
  OLECHAR wide[kGuidTextSize];
  StringFromGUID2(rclsid, wide, kGuidTextSize);
  std::string path = "CLSID\\";
  for (int i = 0; i < kGuidTextSize - 1; ++i) path += static_cast<char>(wide[i]);
  return path + "\\InprocServer32";
}

// The class's server file from its InprocServer32 default value. An absent key or value,
// or one that names no file, means the class is not registered; a store that cannot be
// read is a registry failure.
HRESULT FindServerPath(REFCLSID rclsid, std::string* path) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExA(HKEY_CLASSES_ROOT, ServerKeyPath(rclsid).c_str(), 0, KEY_QUERY_VALUE, &key);
  if (status == ERROR_FILE_NOT_FOUND) return REGDB_E_CLASSNOTREG;
  if (status != ERROR_SUCCESS) return REGDB_E_READREGDB;

  DWORD type = REG_NONE;
  DWORD size = 0;
  status = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && type == REG_SZ && size > 1) {
    std::string text(size, '\0');
    status = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(&text[0]), &size);
    if (status == ERROR_SUCCESS && type == REG_SZ) {
      text.resize(size);
      path->assign(text.c_str());  // the stored size counts the NUL
    }
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return REGDB_E_READREGDB;
  return path->empty() ? REGDB_E_CLASSNOTREG : S_OK;
}

// Only in-process servers exist here; a remote server description is ignored, as it is for
// an in-process activation on Windows.
HRESULT UseClassServer(REFCLSID rclsid, DWORD dwClsContext,
                       const std::function<HRESULT(LPFNGETCLASSOBJECT)>& use) {
  if (!ComIsInitializedOnCurrentThread()) return CO_E_NOTINITIALIZED;
  if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  std::string path;
  const HRESULT found = FindServerPath(rclsid, &path);
  if (FAILED(found)) return found;
  return CComServerTable::Instance().UseServer(path, use);
}

}  // namespace

WINBASEAPI HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID,
                                           REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  const HRESULT result = UseClassServer(rclsid, dwClsContext, [&](LPFNGETCLASSOBJECT getClassObject) {
    return getClassObject(rclsid, riid, ppv);
  });
  if (FAILED(result)) *ppv = nullptr;  // whatever a faulty server left there
  return result;
}

// The whole creation runs while the server is held, so an unload between obtaining the
// factory and creating the object cannot pull the code from under it.
WINBASEAPI HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter,
                                           DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  const HRESULT result = UseClassServer(rclsid, dwClsContext, [&](LPFNGETCLASSOBJECT getClassObject) {
    IClassFactory* factory = nullptr;
    const HRESULT got = getClassObject(rclsid, IID_IClassFactory, reinterpret_cast<LPVOID*>(&factory));
    if (FAILED(got)) return got;
    const HRESULT created = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    return created;
  });
  if (FAILED(result)) *ppv = nullptr;
  return result;
}

WINBASEAPI void WINAPI CoFreeUnusedLibraries(void) { CComServerTable::Instance().FreeUnused(); }
