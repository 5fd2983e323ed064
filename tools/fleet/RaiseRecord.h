// A temporary level published for a scope: the value of PREFIX/scopes/SCOPE/raise/..., as
// JSON: {"application": "Billing", "module": "netio", "level": 42, "until": 1700000000}.
// until is seconds since 1970, UTC, as TemporaryLogLevelUntil keeps it.
#pragma once

#include <string>

namespace fleet {

struct SRaiseRecord {
  std::string application;
  std::string module;  // "" for every module of the application
  int level = 0;
  long long until = 0;

  std::string ToJson() const;
  // False with a problem for anything that is not a whole, sound record.
  bool FromJson(const std::string& text, std::string& problem);
  // "Billing" or "Billing/netio".
  std::string Target() const { return module.empty() ? application : application + "/" + module; }
};

}  // namespace fleet
