#include "logregistry/EventHandle.h"

namespace {

HRESULT LastErrorResult() { return HRESULT_FROM_WIN32(GetLastError()); }

}  // namespace

CEventHandle::~CEventHandle() {
  if (m_created) CloseHandle(m_handle);
}

HRESULT CEventHandle::Create(BOOL manualReset, BOOL initialState, const char* name) {
  if (m_created) {
    CloseHandle(m_handle);
    m_handle = nullptr;
    m_created = false;
  }
  // No security attributes: the process's default, and no inheritance by child processes.
  m_handle = CreateEventA(nullptr, manualReset, initialState, name);
  if (m_handle == nullptr) return LastErrorResult();
  m_created = true;
  return S_OK;
}

HRESULT CEventHandle::Set() {
  if (!m_created) return ORVANE_E_NO_EVENT;
  return SetEvent(m_handle) ? S_OK : LastErrorResult();
}

HRESULT CEventHandle::Wait(DWORD milliseconds) {
  if (!m_created) return ORVANE_E_NO_EVENT;
  switch (WaitForSingleObject(m_handle, milliseconds)) {
    case WAIT_TIMEOUT: return ORVANE_E_WAIT_TIMEOUT;
    case WAIT_FAILED: return LastErrorResult();
    default: return S_OK;
  }
}
