// Where the fleet's records live in etcd, below a prefix (default "/orvane"):
//
//   PREFIX/scopes/SCOPE/settings           a scope's settings: a .reg document
//   PREFIX/scopes/SCOPE/raise/APP[/MODULE] a temporary level, held by a lease of its own
//   PREFIX/machines/MACHINE                a follower's record, held by its lease
//
// Followers watch PREFIX/scopes/ alone, so machines' records never wake them.
#pragma once

#include <string>

namespace fleet {

class CFleetLayout {
 public:
  // prefix: "/orvane"; a trailing "/" is dropped.
  explicit CFleetLayout(std::string prefix);

  // False with a problem for a prefix that does not start with "/".
  static bool CheckPrefix(const std::string& prefix, std::string& problem);

  std::string ScopesPrefix() const { return m_prefix + "/scopes/"; }
  std::string SettingsKey(const std::string& scope) const;
  std::string RaisePrefix(const std::string& scope) const;
  // module "" for the whole application.
  std::string RaiseKey(const std::string& scope, const std::string& application,
                       const std::string& module) const;
  std::string MachinesPrefix() const { return m_prefix + "/machines/"; }
  std::string MachineKey(const std::string& machine) const { return MachinesPrefix() + machine; }

  // What a key below ScopesPrefix is: its scope, and whether it is the scope's settings or
  // one of its raises. False for any other key.
  enum EKind { kSettings, kRaise };
  bool ParseScopeKey(const std::string& key, std::string& scope, EKind& kind) const;

 private:
  std::string m_prefix;
};

}  // namespace fleet
