#include <cstdint>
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

// The REG_SZ default value of HKEY_CLASSES_ROOT\path. ERROR_FILE_NOT_FOUND when the key is
// absent or its default value is absent, empty or no string; any other failure is the
// store's.
LONG ReadClassesRootDefault(const std::string& path, std::string* text) {
  text->clear();
  HKEY key = nullptr;
  LONG status = RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key);
  if (status != ERROR_SUCCESS) return status;

  DWORD type = REG_NONE;
  DWORD size = 0;
  status = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && type == REG_SZ && size > 1) {
    std::string value(size, '\0');
    status =
        RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(&value[0]), &size);
    if (status == ERROR_SUCCESS && type == REG_SZ) {
      value.resize(size);
      text->assign(value.c_str());  // the stored size counts the NUL
    }
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return status;
  return text->empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

// The class's server file from its InprocServer32 default value. An absent key or value,
// or one that names no file, means the class is not registered; a store that cannot be
// read is a registry failure.
HRESULT FindServerPath(REFCLSID rclsid, std::string* path) {
  const LONG status = ReadClassesRootDefault(ServerKeyPath(rclsid), path);
  if (status == ERROR_FILE_NOT_FOUND) return REGDB_E_CLASSNOTREG;
  return status == ERROR_SUCCESS ? S_OK : REGDB_E_READREGDB;
}

constexpr size_t kMaxKeyNameLength = 255;

// A ProgID names one key right below HKEY_CLASSES_ROOT: a backslash would reach elsewhere.
bool IsProgIdName(const std::string& name) {
  return !name.empty() && name.size() <= kMaxKeyNameLength && name.find('\\') == std::string::npos;
}

// The store's names are UTF-8; false for a character no UTF-8 text can hold.
bool ToUtf8(LPCOLESTR wide, std::string* narrow) {
  narrow->clear();
  for (; *wide != L'\0'; ++wide) {
    if (*wide < 0) return false;
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a 32-bit wchar_t, not a char
    const auto c = static_cast<uint32_t>(*wide);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c < 0x80) {
      *narrow += static_cast<char>(c);
    } else if (c < 0x800) {
      *narrow += static_cast<char>(0xC0 | (c >> 6));
      *narrow += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *narrow += static_cast<char>(0xE0 | (c >> 12));
      *narrow += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *narrow += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *narrow += static_cast<char>(0xF0 | (c >> 18));
      *narrow += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *narrow += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *narrow += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

// The text of HKCR\<progId>\CLSID, following a CurVer one step when there is none.
LONG ReadProgIdClass(const std::string& progId, std::string* classText) {
  const LONG status = ReadClassesRootDefault(progId + "\\CLSID", classText);
  if (status != ERROR_FILE_NOT_FOUND) return status;
  std::string current;
  const LONG found = ReadClassesRootDefault(progId + "\\CurVer", &current);
  if (found != ERROR_SUCCESS) return found;
  if (!IsProgIdName(current)) return ERROR_FILE_NOT_FOUND;
  return ReadClassesRootDefault(current + "\\CLSID", classText);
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

WINBASEAPI HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid,
                                           LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  const HRESULT result = UseClassServer(
      rclsid, dwClsContext,
      [&](LPFNGETCLASSOBJECT getClassObject) { return getClassObject(rclsid, riid, ppv); });
  if (FAILED(result)) *ppv = nullptr;  // whatever a faulty server left there
  return result;
}

// The whole creation runs while the server is held, so an unload between obtaining the
// factory and creating the object cannot pull the code from under it.
WINBASEAPI HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                           REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  const HRESULT result =
      UseClassServer(rclsid, dwClsContext, [&](LPFNGETCLASSOBJECT getClassObject) {
        IClassFactory* factory = nullptr;
        const HRESULT got =
            getClassObject(rclsid, IID_IClassFactory, reinterpret_cast<LPVOID*>(&factory));
        if (FAILED(got)) return got;
        const HRESULT created = factory->CreateInstance(pUnkOuter, riid, ppv);
        factory->Release();
        return created;
      });
  if (FAILED(result)) *ppv = nullptr;
  return result;
}

WINBASEAPI void WINAPI CoFreeUnusedLibraries(void) { CComServerTable::Instance().FreeUnused(); }

WINBASEAPI HRESULT WINAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (lpszProgID == nullptr || lpclsid == nullptr) return E_INVALIDARG;
  *lpclsid = CLSID{};
  std::string progId;
  if (!ToUtf8(lpszProgID, &progId) || !IsProgIdName(progId)) return CO_E_CLASSSTRING;
  std::string classText;
  const LONG status = ReadProgIdClass(progId, &classText);
  if (status == ERROR_FILE_NOT_FOUND) return CO_E_CLASSSTRING;
  if (status != ERROR_SUCCESS) return REGDB_E_READREGDB;
  const std::wstring wide(classText.begin(), classText.end());
  // A value that is no class id leaves CLSID_NULL, as CLSIDFromString does.
  return CLSIDFromString(wide.c_str(), lpclsid) == S_OK ? S_OK : CO_E_CLASSSTRING;
}
