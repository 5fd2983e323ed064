// A Win32 event whose operations answer HRESULTs.
#pragma once

#include <orvane/platform/windows.h>

// The wrapper holds no event (Create not called, or it failed).
#define ORVANE_E_NO_EVENT MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x500)
// Wait's time ran out before the event was signalled.
#define ORVANE_E_WAIT_TIMEOUT MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x505)

class CEventHandle {
 public:
  CEventHandle() = default;
  virtual ~CEventHandle();
  CEventHandle(const CEventHandle&) = delete;
  CEventHandle& operator=(const CEventHandle&) = delete;

  // Replaces any event created before. The name may be null.
  HRESULT Create(BOOL manualReset, BOOL initialState, const char* name);
  HRESULT Set();
  // S_OK when signalled, ORVANE_E_WAIT_TIMEOUT, ORVANE_E_NO_EVENT, or the last error.
  HRESULT Wait(DWORD milliseconds);
  // The event, for waits on several objects; null when none was created.
  HANDLE Handle() const { return m_created ? m_handle : nullptr; }

 private:
  HANDLE m_handle = nullptr;
  bool m_created = false;
};
