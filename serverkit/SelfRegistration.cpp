// DllRegisterServer and DllUnregisterServer: the server's class entries under
// HKEY_CLASSES_ROOT. Every write or deletion is attempted even after one fails, and the
// first failure is what the caller hears, so a registration tool cannot report success
// for entries that were never written.
#include <cstdio>

#include "serverkit/ClassIdText.h"
#include "serverkit/ClassesRootKey.h"
#include "serverkit/ServerDefinition.h"
#include "serverkit/ServerModule.h"

namespace {

constexpr size_t kClassKeySize = sizeof "CLSID\\" + kClassIdTextSize - 1;

class CFirstFailure {
 public:
  void Note(LONG status) {
    if (m_status == ERROR_SUCCESS) m_status = status;
  }
  HRESULT Result() const { return m_status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(m_status); }

 private:
  LONG m_status = ERROR_SUCCESS;
};

void BuildClassKey(const char* classIdText, char (&classKey)[kClassKeySize]) {
  std::snprintf(classKey, sizeof classKey, "CLSID\\%s", classIdText);
}

// Registering the wrong file, or a cut path, would be worse than registering nothing.
HRESULT GetModuleFile(char (&path)[kMaxModulePath]) {
  const DWORD length = GetModuleFileNameA(g_moduleInstance, path, sizeof path);
  if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
  if (length >= sizeof path) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  return S_OK;
}

HRESULT RegisterClassEntry(const ClassEntry& entry) {
  char modulePath[kMaxModulePath];
  HRESULT hr = GetModuleFile(modulePath);
  if (FAILED(hr)) return hr;
  char classIdText[kClassIdTextSize];
  hr = ClassIdText(*entry.classId, classIdText);
  if (FAILED(hr)) return hr;
  char classKey[kClassKeySize];
  BuildClassKey(classIdText, classKey);

  CFirstFailure failure;
  failure.Note(WriteClassesRootKey(classKey, nullptr, entry.description, nullptr));
  failure.Note(WriteClassesRootKey(classKey, "InprocServer32", modulePath, nullptr));
  failure.Note(WriteClassesRootKey(classKey, "InprocServer32", "Both", "ThreadingModel"));
  failure.Note(WriteClassesRootKey(classKey, "ProgID", entry.progId, nullptr));
  failure.Note(WriteClassesRootKey(classKey, "VersionIndependentProgID",
                                   entry.versionIndependentProgId, nullptr));
  failure.Note(
      WriteClassesRootKey(entry.versionIndependentProgId, nullptr, entry.description, nullptr));
  failure.Note(WriteClassesRootKey(entry.versionIndependentProgId, "CLSID", classIdText, nullptr));
  failure.Note(
      WriteClassesRootKey(entry.versionIndependentProgId, "CurVer", entry.progId, nullptr));
  failure.Note(WriteClassesRootKey(entry.progId, nullptr, entry.description, nullptr));
  failure.Note(WriteClassesRootKey(entry.progId, "CLSID", classIdText, nullptr));
  return failure.Result();
}

// A tree that is not there is already unregistered.
LONG DeleteTreeIfPresent(const char* subkey) {
  const LONG status = RegDeleteTreeA(HKEY_CLASSES_ROOT, subkey);
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

HRESULT UnregisterClassEntry(const ClassEntry& entry) {
  char classIdText[kClassIdTextSize];
  const HRESULT hr = ClassIdText(*entry.classId, classIdText);
  if (FAILED(hr)) return hr;
  char classKey[kClassKeySize];
  BuildClassKey(classIdText, classKey);

  CFirstFailure failure;
  failure.Note(DeleteTreeIfPresent(classKey));
  failure.Note(DeleteTreeIfPresent(entry.versionIndependentProgId));
  failure.Note(DeleteTreeIfPresent(entry.progId));
  return failure.Result();
}

// Every class is attempted; the first failure is the result.
HRESULT ForEveryClassEntry(HRESULT (*step)(const ClassEntry&)) {
  HRESULT result = S_OK;
  for (size_t i = 0; i < g_server.classCount; ++i) {
    const HRESULT hr = step(g_server.classes[i]);
    if (SUCCEEDED(result)) result = hr;
  }
  return result;
}

}  // namespace

STDAPI DllRegisterServer(void) { return ForEveryClassEntry(&RegisterClassEntry); }

STDAPI DllUnregisterServer(void) { return ForEveryClassEntry(&UnregisterClassEntry); }
