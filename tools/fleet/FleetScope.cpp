#include "FleetScope.h"

namespace fleet {

bool IsFleetName(const std::string& name) {
  if (name.empty() || name.size() > 253 || name[0] == '.' || name[0] == '-') return false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

bool ParseScope(const std::string& text, std::string& problem) {
  if (text == "all") return true;
  for (const char* kind : {"group:", "machine:"}) {
    const std::string prefix = kind;
    if (text.compare(0, prefix.size(), prefix) != 0) continue;
    if (IsFleetName(text.substr(prefix.size()))) return true;
    problem = "\"" + text + "\": a " + prefix.substr(0, prefix.size() - 1) +
              " name is letters, digits, '-', '_' and '.', not first '-' or '.'";
    return false;
  }
  problem = "\"" + text + "\" is no scope (all, group:NAME or machine:NAME)";
  return false;
}

std::vector<std::string> MachineScopes(const std::string& machine,
                                       const std::vector<std::string>& groups) {
  std::vector<std::string> scopes = {"all"};
  for (const std::string& group : groups) scopes.push_back("group:" + group);
  scopes.push_back("machine:" + machine);
  return scopes;
}

}  // namespace fleet
