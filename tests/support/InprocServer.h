// Calls an in-process server's own exports, as regsvr32 and the COM runtime do.
#pragma once

#include <string>

#include <orvane/platform/windows.h>

namespace inproc {

// Loads the server and calls DllRegisterServer (or DllUnregisterServer) in the current store.
HRESULT Register(const std::string& serverPath);
HRESULT Unregister(const std::string& serverPath);
// DllCanUnloadNow of the server if it is loaded (S_OK or S_FALSE); E_FAIL if it is not.
HRESULT CanUnloadNow(const std::string& serverPath);
// Whether the library is mapped in this process now (loading it if not is never tried).
bool IsLoaded(const std::string& libraryPath);

// CoInitializeEx for the calling thread for the life of the object.
class ComScope {
 public:
  ComScope() : m_result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(m_result)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  HRESULT Result() const { return m_result; }

 private:
  HRESULT m_result;
};

}  // namespace inproc
