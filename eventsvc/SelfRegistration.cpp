// DllRegisterServer and DllUnregisterServer: the class, ProgID and version-independent ProgID
// entries below HKEY_CLASSES_ROOT, written through the registry API.
#include <cstdio>
#include <cstring>

#include <orvane/platform/windows.h>

#include "eventsvc/ClassTable.h"
#include "eventsvc/ServerModule.h"

namespace {

const size_t kGuidTextSize = 39;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and NUL

void FormatGuid(const GUID& guid, char (&out)[kGuidTextSize]) {
  std::snprintf(out, sizeof out, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
}

// Creates (or opens) HKCR\path and sets one string value on it; "" names the default value.
LONG SetString(const char* path, const char* valueName, const char* value) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_WRITE, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueExA(key, valueName, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(std::strlen(value) + 1));
  RegCloseKey(key);
  return result;
}

// Deletes HKCR\path and the named subkeys below it; keys already gone are no error.
LONG DeleteTree(const char* path, const char* const* subkeys, size_t subkeyCount) {
  char subkeyPath[MAX_PATH];
  for (size_t i = 0; i < subkeyCount; ++i) {
    std::snprintf(subkeyPath, sizeof subkeyPath, "%s\\%s", path, subkeys[i]);
    const LONG result = RegDeleteKeyA(HKEY_CLASSES_ROOT, subkeyPath);
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return result;
  }
  const LONG result = RegDeleteKeyA(HKEY_CLASSES_ROOT, path);
  return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

LONG RegisterClass(const eventsvc::ServerClass& entry, const char* modulePath) {
  char guid[kGuidTextSize];
  FormatGuid(*entry.classId, guid);
  char classKey[sizeof "CLSID\\" + kGuidTextSize];
  std::snprintf(classKey, sizeof classKey, "CLSID\\%s", guid);
  char path[MAX_PATH];

  LONG result = SetString(classKey, "", entry.description);
  std::snprintf(path, sizeof path, "%s\\InprocServer32", classKey);
  if (result == ERROR_SUCCESS) result = SetString(path, "", modulePath);
  if (result == ERROR_SUCCESS) result = SetString(path, "ThreadingModel", "Both");
  std::snprintf(path, sizeof path, "%s\\ProgID", classKey);
  if (result == ERROR_SUCCESS) result = SetString(path, "", entry.progId);
  std::snprintf(path, sizeof path, "%s\\VersionIndependentProgID", classKey);
  if (result == ERROR_SUCCESS) result = SetString(path, "", entry.versionIndependentProgId);

  if (result == ERROR_SUCCESS) result = SetString(entry.progId, "", entry.description);
  std::snprintf(path, sizeof path, "%s\\CLSID", entry.progId);
  if (result == ERROR_SUCCESS) result = SetString(path, "", guid);

  const char* const independent = entry.versionIndependentProgId;
  if (result == ERROR_SUCCESS) result = SetString(independent, "", entry.description);
  std::snprintf(path, sizeof path, "%s\\CLSID", independent);
  if (result == ERROR_SUCCESS) result = SetString(path, "", guid);
  std::snprintf(path, sizeof path, "%s\\CurVer", independent);
  if (result == ERROR_SUCCESS) result = SetString(path, "", entry.progId);
  return result;
}

LONG UnregisterClass(const eventsvc::ServerClass& entry) {
  char guid[kGuidTextSize];
  FormatGuid(*entry.classId, guid);
  char classKey[sizeof "CLSID\\" + kGuidTextSize];
  std::snprintf(classKey, sizeof classKey, "CLSID\\%s", guid);

  static const char* const kClassSubkeys[] = {"InprocServer32", "ProgID",
                                              "VersionIndependentProgID"};
  static const char* const kProgIdSubkeys[] = {"CLSID"};
  static const char* const kIndependentSubkeys[] = {"CLSID", "CurVer"};
  LONG result = DeleteTree(classKey, kClassSubkeys, 3);
  const LONG progId = DeleteTree(entry.progId, kProgIdSubkeys, 1);
  const LONG independent = DeleteTree(entry.versionIndependentProgId, kIndependentSubkeys, 2);
  if (result == ERROR_SUCCESS) result = progId;
  if (result == ERROR_SUCCESS) result = independent;
  return result;
}

}  // namespace

STDAPI DllRegisterServer(void) {
  char modulePath[MAX_PATH];
  const DWORD length = GetModuleFileNameA(eventsvc::ModuleInstance(), modulePath, MAX_PATH);
  if (eventsvc::ModuleInstance() == nullptr || length == 0 || length >= MAX_PATH) {
    return E_UNEXPECTED;
  }
  for (size_t i = 0; i < eventsvc::kServerClassCount; ++i) {
    const LONG result = RegisterClass(eventsvc::kServerClasses[i], modulePath);
    if (result != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<unsigned long>(result));
  }
  return S_OK;
}

// Removes every entry it can, and reports the first failure.
STDAPI DllUnregisterServer(void) {
  LONG first = ERROR_SUCCESS;
  for (size_t i = 0; i < eventsvc::kServerClassCount; ++i) {
    const LONG result = UnregisterClass(eventsvc::kServerClasses[i]);
    if (first == ERROR_SUCCESS) first = result;
  }
  return HRESULT_FROM_WIN32(static_cast<unsigned long>(first));
}
