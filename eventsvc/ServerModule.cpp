#include "eventsvc/ServerModule.h"

namespace eventsvc {

LONG g_objectCount = 0;
LONG g_lockCount = 0;
std::atomic<ULONGLONG> g_droppedEvents{0};

namespace {
HINSTANCE g_moduleInstance = nullptr;
}

HINSTANCE ModuleInstance() { return g_moduleInstance; }

}  // namespace eventsvc

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID /*lpvReserved*/) {
  if (fdwReason == DLL_PROCESS_ATTACH) eventsvc::g_moduleInstance = hinstDLL;
  return TRUE;
}

STDAPI DllCanUnloadNow(void) {
  const bool idle = __atomic_load_n(&eventsvc::g_objectCount, __ATOMIC_SEQ_CST) == 0 &&
                    __atomic_load_n(&eventsvc::g_lockCount, __ATOMIC_SEQ_CST) <= 0;
  return idle ? S_OK : S_FALSE;
}
