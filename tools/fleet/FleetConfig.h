// The fleet's connection and a follower's identity, as /etc/orvane/fleet.conf and the
// tools' options give them: one "name = value" a line, "#" starts a comment. Names:
// endpoints, machine, group (again for each group), prefix, cacert, cert, key, user,
// password-file, status-ttl. The password is read from its file, never given itself.
#pragma once

#include <string>
#include <vector>

#include "EtcdConnection.h"

namespace fleet {

constexpr char kDefaultConfigPath[] = "/etc/orvane/fleet.conf";
constexpr char kDefaultPrefix[] = "/orvane";

struct SFleetConfig {
  etcd::SEtcdConnection connection;
  std::string prefix = kDefaultPrefix;
  std::string machine;  // "" until set: the host name
  std::vector<std::string> groups;
  std::string passwordFile;
  long long statusTtl = 30;  // seconds the machine's record outlives its follower
};

// One setting; false with a problem for an unknown name or a value it cannot take.
bool SetConfigValue(const std::string& name, const std::string& value, SFleetConfig& config,
                    std::string& problem);
// Reads a file of settings; false with "FILE:LINE: ..." otherwise.
bool ReadConfigFile(const std::string& path, SFleetConfig& config, std::string& problem);
// After every setting: the password from its file, and the machine's name when none is set.
bool CompleteConfig(SFleetConfig& config, std::string& problem);

}  // namespace fleet
