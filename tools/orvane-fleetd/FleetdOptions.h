// orvane-fleetd's command line, over /etc/orvane/fleet.conf (or the file --config names):
// an option given on the command line replaces the file's setting; --group adds a group,
// and the command line's groups replace the file's.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "FleetConfig.h"

namespace fleetd {

struct SFleetdOptions {
  fleet::SFleetConfig config;
  std::string configFile;  // the file read, "" for none
  bool help = false;
  bool version = false;
};

// args without the program name; false with a problem for bad usage or a bad file.
bool ParseFleetdOptions(const std::vector<std::string>& args, SFleetdOptions& options,
                        std::string& problem);
void FleetdUsage(std::ostream& out);

}  // namespace fleetd
