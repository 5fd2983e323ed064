#include "FleetLayout.h"

#include "FleetScope.h"

namespace fleet {

CFleetLayout::CFleetLayout(std::string prefix) : m_prefix(std::move(prefix)) {
  while (!m_prefix.empty() && m_prefix.back() == '/') m_prefix.pop_back();
}

bool CFleetLayout::CheckPrefix(const std::string& prefix, std::string& problem) {
  if (!prefix.empty() && prefix[0] == '/') return true;
  problem = "\"" + prefix + "\" is no key prefix (it starts with \"/\", as /orvane does)";
  return false;
}

std::string CFleetLayout::SettingsKey(const std::string& scope) const {
  return ScopesPrefix() + scope + "/settings";
}

std::string CFleetLayout::RaisePrefix(const std::string& scope) const {
  return ScopesPrefix() + scope + "/raise/";
}

std::string CFleetLayout::RaiseKey(const std::string& scope, const std::string& application,
                                   const std::string& module) const {
  return RaisePrefix(scope) + application + (module.empty() ? "" : "/" + module);
}

bool CFleetLayout::ParseScopeKey(const std::string& key, std::string& scope, EKind& kind) const {
  const std::string prefix = ScopesPrefix();
  if (key.compare(0, prefix.size(), prefix) != 0) return false;
  const size_t slash = key.find('/', prefix.size());
  if (slash == std::string::npos) return false;
  scope = key.substr(prefix.size(), slash - prefix.size());
  std::string problem;
  if (!ParseScope(scope, problem)) return false;
  const std::string rest = key.substr(slash + 1);
  if (rest == "settings") {
    kind = kSettings;
    return true;
  }
  kind = kRaise;
  return rest.compare(0, 6, "raise/") == 0 && rest.size() > 6;
}

}  // namespace fleet
