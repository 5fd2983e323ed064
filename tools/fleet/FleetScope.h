// A scope of the fleet's settings: "all", "group:NAME" or "machine:NAME". A machine takes
// them in that order, each over the ones before it.
#pragma once

#include <string>
#include <vector>

namespace fleet {

// Names of machines and groups: host-name letters, so that a name is safe as part of a key.
bool IsFleetName(const std::string& name);

// False with a problem for anything else than the three forms with a fleet name.
bool ParseScope(const std::string& text, std::string& problem);

// The scopes of a machine, in merge order: all, its groups as given, itself.
std::vector<std::string> MachineScopes(const std::string& machine,
                                       const std::vector<std::string>& groups);

}  // namespace fleet
