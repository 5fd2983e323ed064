#include "RegsvrOptions.h"

#include <strings.h>

namespace {

bool IsSwitch(const char* arg) { return (arg[0] == '/' || arg[0] == '-') && arg[1] != '\0' && arg[2] == '\0'; }

}  // namespace

// A leading slash is also how absolute paths begin; only a lone letter after it is a switch.
bool ParseRegsvrOptions(int argc, const char* const* argv, RegsvrOptions* options) {
  bool havePath = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (IsSwitch(arg)) {
      if (strcasecmp(arg + 1, "u") == 0) {
        options->unregister = true;
      } else if (strcasecmp(arg + 1, "s") == 0) {
        options->silent = true;
      } else {
        return false;
      }
      continue;
    }
    if (havePath || arg[0] == '\0') return false;
    options->path = arg;
    havePath = true;
  }
  return havePath;
}
