// The COM runtime's per-thread state and its task allocator.
#include "ComThreadState.h"

#include <cstdlib>

#include <orvane/platform/com.h>

namespace {

constexpr DWORD kKnownFlags =
    COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

// Trivially destructible on purpose: a thread_local with a destructor makes thread exit
// take glibc's loader lock, which a library destructor joining that thread may hold.
struct ThreadComState {
  LONG initCount;
  DWORD model;  // COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED
};
thread_local ThreadComState t_com = {0, COINIT_MULTITHREADED};

}  // namespace

bool ComIsInitializedOnCurrentThread() { return t_com.initCount > 0; }

WINBASEAPI HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved != nullptr || (dwCoInit & ~kKnownFlags) != 0) return E_INVALIDARG;
  const DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
  if (t_com.initCount > 0) {
    // A refused call takes no count, so the caller must not pair it with CoUninitialize.
    if (t_com.model != model) return RPC_E_CHANGED_MODE;
    ++t_com.initCount;
    return S_FALSE;
  }
  t_com.initCount = 1;
  t_com.model = model;
  return S_OK;
}

WINBASEAPI HRESULT WINAPI CoInitialize(LPVOID pvReserved) {
  return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

// An unbalanced call is ignored rather than driving the count negative, which would let a
// later CoInitializeEx look like a nested one.
WINBASEAPI void WINAPI CoUninitialize(void) {
  if (t_com.initCount > 0) --t_com.initCount;
}

// A zero-byte request still yields a distinct pointer, as the task allocator does.
WINBASEAPI LPVOID WINAPI CoTaskMemAlloc(size_t cb) { return std::malloc(cb != 0 ? cb : 1); }

WINBASEAPI void WINAPI CoTaskMemFree(LPVOID pv) { std::free(pv); }
