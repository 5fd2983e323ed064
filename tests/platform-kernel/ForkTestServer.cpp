// A server in name only, for the fork handler tests: it counts the forks it has seen from a
// prepare handler registered as it loads.
#include <orvane/platform/kernel.h>

namespace {

int g_prepareCount = 0;

void CountPrepare() { ++g_prepareCount; }

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  return OrvaneRegisterForkHandlers(&CountPrepare, nullptr, nullptr);
}

extern "C" __attribute__((visibility("default"))) int ForkTestServerPrepareCount() {
  return g_prepareCount;
}
