// A server that only reports its DllMain notifications on standard output, one write each:
// "attach", "attach refused" (when ORVANE_PROBE_REFUSE_ATTACH is set), "detach unload"
// (null reserved pointer) or "detach exit" (non-null, process exit).
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include <orvane/platform/windows.h>

namespace {
void Say(const char* line) {
  if (write(STDOUT_FILENO, line, std::strlen(line)) < 0) abort();
}
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (getenv("ORVANE_PROBE_REFUSE_ATTACH") != nullptr) {
      Say("attach refused\n");
      return FALSE;
    }
    Say("attach\n");
  } else if (reason == DLL_PROCESS_DETACH) {
    Say(reserved != nullptr ? "detach exit\n" : "detach unload\n");
  }
  return TRUE;
}
