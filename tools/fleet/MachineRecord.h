// What a follower reports of its machine at PREFIX/machines/MACHINE, under its lease: its
// groups, the revision of the fleet's records its store holds, its last error, and the
// processes that use Orvane there, as their status records describe them.
#pragma once

#include <string>
#include <vector>

namespace fleet {

struct SMachineProcess {
  unsigned long pid = 0;
  std::string application;
  std::string modules;  // "netio 35, invoices 42"
  std::string output;   // as orvane-ctl status describes it
  std::string error;
};

struct SMachineRecord {
  std::string machine;
  std::vector<std::string> groups;
  long long appliedRevision = 0;  // 0 before the first
  long long appliedAt = 0;        // seconds since 1970, UTC
  long long connectedSince = 0;   // 0 while etcd cannot be reached
  std::string error;              // "" when the last revision was applied whole
  std::vector<SMachineProcess> processes;
  long long updated = 0;

  std::string ToJson() const;
  bool FromJson(const std::string& text, std::string& problem);
};

}  // namespace fleet
