#include "FleetdOptions.h"

#include <unistd.h>

#include <ostream>

namespace fleetd {

namespace {

const char* const kValued[] = {"endpoints", "machine", "group", "prefix",        "cacert",
                               "cert",      "key",     "user",  "password-file", "status-ttl"};

bool Valued(const std::string& name) {
  for (const char* known : kValued)
    if (name == known) return true;
  return false;
}

}  // namespace

void FleetdUsage(std::ostream& out) {
  out << "Usage: orvane-fleetd [--config FILE] [--endpoints URL[,URL...]] [--machine NAME]\n"
         "                     [--group NAME]... [--prefix PREFIX] [--cacert FILE] [--cert FILE]\n"
         "                     [--key FILE] [--user NAME] [--password-file FILE]\n"
         "                     [--status-ttl SECONDS]\n"
         "Follows the fleet's settings in etcd for this machine: the scopes all, group:NAME of\n"
         "each of its groups and machine:NAME, merged in that order, written to the store\n"
         "(ORVANE_REGISTRY) as one transaction per etcd revision. Running processes follow\n"
         "through their own change notice.\n"
         "\n"
         "  --config FILE         settings, one NAME = VALUE a line "
         "(default:/etc/orvane/fleet.conf)\n"
         "  --endpoints URLS      etcd's client URLs, comma-separated\n"
         "  --machine NAME        this machine's name (the host name)\n"
         "  --group NAME          a group of this machine; again for each group\n"
         "  --prefix PREFIX       the fleet's keys in etcd (/orvane)\n"
         "  --cacert FILE         the CA of the members' certificates (https endpoints)\n"
         "  --cert FILE           this machine's client certificate, --key FILE its key\n"
         "  --user NAME           the etcd user to authenticate as\n"
         "  --password-file FILE  its password, on the file's first line\n"
         "  --status-ttl SECONDS  how long the machine's record outlives the follower (30)\n"
         "  --help, --version\n";
}

bool ParseFleetdOptions(const std::vector<std::string>& args, SFleetdOptions& options,
                        std::string& problem) {
  std::vector<std::pair<std::string, std::string>> given;
  bool named = false;
  for (size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return true;
    }
    if (arg == "--version") {
      options.version = true;
      return true;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.compare(0, 2, "--") == 0 ? arg.substr(2, equals - 2) : "";
    if (name != "config" && !Valued(name)) {
      problem = arg.compare(0, 1, "-") == 0 ? "unknown option " + arg
                                            : "unexpected argument \"" + arg + "\"";
      return false;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (at + 1 < args.size()) {
      value = args[++at];
    } else {
      problem = "--" + name + " needs a value";
      return false;
    }
    if (name == "config") {
      options.configFile = value;
      named = true;
    } else {
      given.emplace_back(name, value);
    }
  }
  if (!named && access(fleet::kDefaultConfigPath, F_OK) == 0)
    options.configFile = fleet::kDefaultConfigPath;
  if (!options.configFile.empty() &&
      !fleet::ReadConfigFile(options.configFile, options.config, problem))
    return false;
  bool groupsGiven = false;
  for (const auto& option : given) {
    if (option.first == "group" && !groupsGiven) {
      options.config.groups.clear();  // the command line's groups, not the file's as well
      groupsGiven = true;
    }
    if (!fleet::SetConfigValue(option.first, option.second, options.config, problem)) {
      problem = "--" + option.first + ": " + problem;
      return false;
    }
  }
  return fleet::CompleteConfig(options.config, problem);
}

}  // namespace fleetd
