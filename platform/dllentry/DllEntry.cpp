// Linked into each in-process server: the loader's notifications, as Windows gives them to
// DllMain, come from the library's own constructor and destructor functions.
#include <dlfcn.h>

#include <orvane/platform/kernel.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

// Nothing in a server calls into this file, so a linker taking it from the static library
// would leave it out; each server's link asks for this symbol to keep it in (see
// platform/CMakeLists.txt). Hidden, so servers still export only their entry points.
extern "C" __attribute__((visibility("hidden"))) const char OrvaneDllEntryAnchor = 0;

namespace {

// Windows hands DllMain a non-null reserved pointer at process termination and null at
// FreeLibrary; any non-null value will do.
LPVOID const kProcessTerminating = reinterpret_cast<LPVOID>(1);

bool g_attached = false;

// The server's HINSTANCE is its load address, as on Windows; GetModuleFileNameA maps it
// back to the file.
HINSTANCE OwnInstance() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnInstance), &info) == 0) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

__attribute__((constructor)) void ProcessAttach() {
  OrvaneWatchProcessExit();
  g_attached = DllMain(OwnInstance(), DLL_PROCESS_ATTACH, nullptr) != FALSE;
}

// A constructor cannot make dlopen fail, so a server whose attach failed stays mapped but
// gets no detach: it set nothing up that a detach could undo. Its fork handlers go either
// way, since its code is about to be unmapped.
__attribute__((destructor)) void ProcessDetach() {
  if (g_attached) {
    g_attached = false;
    DllMain(OwnInstance(), DLL_PROCESS_DETACH,
            OrvaneProcessIsExiting() ? kProcessTerminating : nullptr);
  }
  OrvaneUnregisterForkHandlers(OwnInstance());
}

}  // namespace
