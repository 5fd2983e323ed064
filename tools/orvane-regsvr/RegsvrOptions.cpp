#include "RegsvrOptions.h"

#include <strings.h>

#include <cstring>

const char kRegsvrUsage[] =
    "Usage: orvane-regsvr [/u] [/s] PATH\n"
    "Registers the in-process server PATH (calls its DllRegisterServer) in the store that\n"
    "ORVANE_REGISTRY names (default: $XDG_DATA_HOME/orvane/registry.db, or\n"
    "~/.local/share/orvane/registry.db), and says which store that was.\n"
    "  /u, -u         unregister it instead (calls DllUnregisterServer)\n"
    "  /s, -s         silent: print nothing, the exit status tells the outcome\n"
    "  /?, -h, --help print this help\n"
    "  --version      print the version\n"
    "Exit status: 0 done, 1 bad usage, 3 PATH cannot be loaded, 4 it has no such entry point,\n"
    "5 the entry point failed.";

namespace {

bool IsSwitch(const char* arg) {
  return (arg[0] == '/' || arg[0] == '-') && arg[1] != '\0' && arg[2] == '\0';
}

bool IsHelp(const char* arg) {
  return std::strcmp(arg, "/?") == 0 || std::strcmp(arg, "-?") == 0 ||
         std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0;
}

RegsvrCommand UsageError(std::string* error, const std::string& text) {
  *error = text;
  return RegsvrCommand::kUsageError;
}

}  // namespace

// A leading slash is also how absolute paths begin; only a lone letter after it is a switch.
// Help and version win over everything else on the line, as users type them to find out.
RegsvrCommand ParseRegsvrOptions(int argc, const char* const* argv, RegsvrOptions* options,
                                 std::string* error) {
  for (int i = 1; i < argc; ++i) {
    if (IsHelp(argv[i])) return RegsvrCommand::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return RegsvrCommand::kVersion;
  }
  bool havePath = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (IsSwitch(arg)) {
      if (strcasecmp(arg + 1, "u") == 0) {
        options->unregister = true;
      } else if (strcasecmp(arg + 1, "s") == 0) {
        options->silent = true;
      } else {
        return UsageError(error, std::string("unknown switch '") + arg + "'");
      }
      continue;
    }
    if (std::strncmp(arg, "--", 2) == 0)
      return UsageError(error, std::string("unknown option '") + arg + "'");
    if (arg[0] == '\0') return UsageError(error, "empty PATH");
    if (havePath) return UsageError(error, std::string("more than one PATH: '") + arg + "'");
    options->path = arg;
    havePath = true;
  }
  return havePath ? RegsvrCommand::kRun : UsageError(error, "no PATH given");
}
