// Linked into each in-process server: the loader's notifications, as Windows gives them to
// DllMain, come from the library's own constructor and destructor functions.
#include <dlfcn.h>

#include <orvane/platform/kernel.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

namespace {

// The server's HINSTANCE is its load address, as on Windows; GetModuleFileNameA maps it
// back to the file.
HINSTANCE OwnInstance() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnInstance), &info) == 0) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

__attribute__((constructor)) void ProcessAttach() {
  DllMain(OwnInstance(), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void ProcessDetach() {
  DllMain(OwnInstance(), DLL_PROCESS_DETACH, nullptr);
}

}  // namespace
