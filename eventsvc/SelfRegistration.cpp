// DllRegisterServer and DllUnregisterServer: the class, ProgID and version-independent ProgID
// entries below HKEY_CLASSES_ROOT, written through the registry API.
#include <cstdio>

#include <orvane/platform/windows.h>

#include "serverkit/ClassIdText.h"
#include "serverkit/ClassesRootKey.h"
#include "eventsvc/ClassTable.h"
#include "eventsvc/ServerModule.h"

namespace {

constexpr size_t kClassKeySize = sizeof "CLSID\\" + kClassIdTextSize - 1;

// The class id's text and "CLSID\{...}"; false only when the text cannot be allocated.
bool NameClass(const eventsvc::ServerClass& entry, char (&guid)[kClassIdTextSize],
               char (&classKey)[kClassKeySize]) {
  if (FAILED(ClassIdText(*entry.classId, guid))) return false;
  std::snprintf(classKey, sizeof classKey, "CLSID\\%s", guid);
  return true;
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

// Stops at the first write that fails.
LONG RegisterClass(const eventsvc::ServerClass& entry, const char* modulePath) {
  char guid[kClassIdTextSize];
  char classKey[kClassKeySize];
  if (!NameClass(entry, guid, classKey)) return ERROR_NOT_ENOUGH_MEMORY;
  const char* const independent = entry.versionIndependentProgId;
  const struct {
    const char* key;
    const char* subkey;
    const char* valueName;
    const char* value;
  } writes[] = {
      {classKey, nullptr, nullptr, entry.description},
      {classKey, "InprocServer32", nullptr, modulePath},
      {classKey, "InprocServer32", "ThreadingModel", "Both"},
      {classKey, "ProgID", nullptr, entry.progId},
      {classKey, "VersionIndependentProgID", nullptr, independent},
      {entry.progId, nullptr, nullptr, entry.description},
      {entry.progId, "CLSID", nullptr, guid},
      {independent, nullptr, nullptr, entry.description},
      {independent, "CLSID", nullptr, guid},
      {independent, "CurVer", nullptr, entry.progId},
  };
  for (const auto& write : writes) {
    const LONG result = WriteClassesRootKey(write.key, write.subkey, write.value, write.valueName);
    if (result != ERROR_SUCCESS) return result;
  }
  return ERROR_SUCCESS;
}

LONG UnregisterClass(const eventsvc::ServerClass& entry) {
  char guid[kClassIdTextSize];
  char classKey[kClassKeySize];
  if (!NameClass(entry, guid, classKey)) return ERROR_NOT_ENOUGH_MEMORY;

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
