// The command line, with regsvr32's switches: /u (or -u) unregisters, /s (or -s) is silent.
#pragma once

#include <string>

struct RegsvrOptions {
  bool unregister = false;
  bool silent = false;
  std::string path;
};

// False for an unknown switch, or for anything but exactly one path.
bool ParseRegsvrOptions(int argc, const char* const* argv, RegsvrOptions* options);
