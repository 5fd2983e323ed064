// What raise and clear act on: APP or APP/MODULE, and the key that names below
// HKEY_LOCAL_MACHINE, where the two values of a temporary level are kept.
#pragma once

#include <string>

namespace ctl {

struct STemporaryTarget {
  std::string application;
  std::string module;  // "" for the whole application

  // False with a problem for an empty name or one with a backslash.
  bool Parse(const std::string& text, std::string& problem);
  std::string Key() const;
  std::string Shown() const { return module.empty() ? application : application + "/" + module; }
};

// "90s", "10m", "2h", "1d" in seconds, LLONG_MAX for more than it holds; false for anything
// else, or for none.
bool ParseDuration(const std::string& text, long long& seconds);

}  // namespace ctl
