// The module's entry and its unload accounting.
#include <ace/Framework_Component.h>
#include <ace/Init_ACE.h>

#include "com/ModuleState.h"
#include "registry/LogRegistry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  switch (fdwReason) {
    case DLL_PROCESS_ATTACH:
      // Without its own path the module could never remove what it registers with ACE.
      if (!SetModulePath(hinstDLL)) return FALSE;
      ACE::init();
      g_moduleInstance = hinstDLL;
      return TRUE;
    case DLL_PROCESS_DETACH:
      // At process exit (lpvReserved set, as on Windows) other threads may still be logging
      // through the registry's tables: Windows would have ended them, Linux has not. The
      // registry is quieted and left standing for them, and so is ACE; the process's end
      // frees both.
      if (lpvReserved != nullptr) {
        CLogRegistrySingleton::AbandonAtProcessExit();
        return TRUE;
      }
      // Deletes the log registry, if one was made, and stops its reload thread.
      if (ACE_Framework_Repository* repository = ACE_Framework_Repository::instance(1024))
        repository->remove_dll_components(ModulePath());
      ACE::fini();
      return TRUE;
    default:
      return TRUE;
  }
}

// A snapshot: only a positive lock count holds the module, so unbalanced LockServer(FALSE)
// calls cannot pin it.
STDAPI DllCanUnloadNow(void) {
  if (g_objectCount != 0) return S_FALSE;
  if (g_lockCount > 0) return S_FALSE;
  return S_OK;
}
