// The command line, with regsvr32's switches: /u (or -u) unregisters, /s (or -s) is silent,
// /? (or -?, -h, --help) prints the usage; --version the version.
#pragma once

#include <string>

struct RegsvrOptions {
  bool unregister = false;
  bool silent = false;
  std::string path;
};

enum class RegsvrCommand { kRun, kHelp, kVersion, kUsageError };

// On kUsageError, *error says what is wrong.
RegsvrCommand ParseRegsvrOptions(int argc, const char* const* argv, RegsvrOptions* options,
                                 std::string* error);

extern const char kRegsvrUsage[];
