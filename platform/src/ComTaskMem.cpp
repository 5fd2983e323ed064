#include <cstdlib>

#include <orvane/platform/com.h>

// A zero-byte request still yields a distinct pointer, as the task allocator does.
WINBASEAPI LPVOID WINAPI CoTaskMemAlloc(size_t cb) { return std::malloc(cb != 0 ? cb : 1); }

WINBASEAPI void WINAPI CoTaskMemFree(LPVOID pv) { std::free(pv); }
