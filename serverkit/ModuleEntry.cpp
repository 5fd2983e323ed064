// The server's entry point and its unload accounting.
#include "serverkit/ServerDefinition.h"
#include "serverkit/ServerModule.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  switch (fdwReason) {
    case DLL_PROCESS_ATTACH:
      if (g_server.processAttach != nullptr && !g_server.processAttach(hinstDLL)) return FALSE;
      g_moduleInstance = hinstDLL;
      return TRUE;
    case DLL_PROCESS_DETACH:
      // Windows passes a non-null reserved pointer when the process is ending.
      if (g_server.processDetach != nullptr) g_server.processDetach(lpvReserved != nullptr);
      return TRUE;
    default: return TRUE;
  }
}

// A snapshot: only a positive lock count holds the module, so unbalanced LockServer(FALSE)
// calls cannot pin it.
STDAPI DllCanUnloadNow(void) {
  if (InterlockedCompareExchange(&g_objectCount, 0, 0) != 0) return S_FALSE;
  if (InterlockedCompareExchange(&g_lockCount, 0, 0) > 0) return S_FALSE;
  return S_OK;
}
