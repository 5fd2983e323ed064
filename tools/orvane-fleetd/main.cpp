#include <signal.h>
#include <sys/signalfd.h>

#include <ToolVersion.h>

#include <iostream>
#include <string>
#include <vector>

#include "FleetLog.h"
#include "FleetdOptions.h"
#include "Follower.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  fleetd::SFleetdOptions options;
  std::string problem;
  if (!fleetd::ParseFleetdOptions(args, options, problem)) {
    std::cerr << "orvane-fleetd: " << problem << "\n";
    fleetd::FleetdUsage(std::cerr);
    return 2;
  }
  if (options.help) {
    fleetd::FleetdUsage(std::cout);
    return 0;
  }
  if (options.version) {
    std::cout << "orvane-fleetd (Orvane) " ORVANE_TOOL_VERSION "\n";
    return 0;
  }
  // Before any thread starts (Orvane's own among them), so that only the follower takes them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  const int stopFd = signalfd(-1, &stop, SFD_CLOEXEC);
  if (stopFd < 0) {
    std::cerr << "orvane-fleetd: cannot wait for signals\n";
    return 1;
  }
  fleetd::CFleetLog log;
  fleetd::CFollower follower(options.config, log);
  return follower.Run(stopFd);
}
