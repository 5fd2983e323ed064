// A server on the server kit, without classes, that only reports its DllMain notifications
// on standard output, one write each: "attach", "attach refused" (when
// ORVANE_PROBE_REFUSE_ATTACH is set), "detach unload" (null reserved pointer) or
// "detach exit" (non-null, process exit).
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "serverkit/ServerDefinition.h"

namespace {

void Say(const char* line) {
  if (write(STDOUT_FILENO, line, std::strlen(line)) < 0) abort();
}

BOOL Attach(HINSTANCE) {
  if (getenv("ORVANE_PROBE_REFUSE_ATTACH") != nullptr) {
    Say("attach refused\n");
    return FALSE;
  }
  Say("attach\n");
  return TRUE;
}

void Detach(bool processExiting) { Say(processExiting ? "detach exit\n" : "detach unload\n"); }

}  // namespace

const ServerDefinition g_server = {nullptr, 0, false, &Attach, &Detach};
