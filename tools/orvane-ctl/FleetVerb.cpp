#include "FleetVerb.h"

#include <cstdlib>
#include <ostream>

#include "FleetPublisher.h"
#include "FleetScope.h"
#include "FleetStatusReport.h"

namespace ctl {

namespace {

const SVerbSyntax kSyntax = {
    "fleet",
    "orvane-ctl fleet apply|get|raise|clear|status ... --endpoints URL[,URL...]",
    "the fleet's settings in etcd: publish, raise for a while, list the machines",
    "  fleet apply FILE.reg --scope SCOPE   publish FILE.reg as the settings of SCOPE\n"
    "  fleet get --scope SCOPE              print the settings of SCOPE as a .reg file\n"
    "  fleet raise APP[/MODULE] LEVEL --for DURATION --scope SCOPE\n"
    "                                       a level for a while, on every machine of SCOPE\n"
    "  fleet clear APP[/MODULE] --scope SCOPE\n"
    "                                       end such a level before its time\n"
    "  fleet status [--json]                the machines that follow, and how far\n"
    "\n"
    "A scope is all, group:NAME or machine:NAME; a machine takes all, then its groups, then\n"
    "its own, each over the ones before. apply makes the scope exactly what FILE.reg says, in\n"
    "one etcd transaction; the file holds HKLM\\Software\\Vantrel\\Logging\\Orvane and what lies\n"
    "below it, and a file with findings (orvane-ctl check FILE.reg) is refused whole. A raise\n"
    "is bound to an etcd lease of DURATION: it ends by itself, even if nobody comes back.\n"
    "\n"
    "  --endpoints URLS     etcd's client URLs, comma-separated (else ORVANE_FLEET_ENDPOINTS)\n"
    "  --scope SCOPE        all, group:NAME or machine:NAME\n"
    "  --for DURATION       a number and its unit: 90s, 10m, 2h, 1d\n"
    "  --prefix PREFIX      the fleet's keys in etcd (/orvane)\n"
    "  --cacert FILE        the CA of the members' certificates (https endpoints)\n"
    "  --cert FILE          a client certificate, for a cluster that asks for one\n"
    "  --key FILE           its private key\n"
    "  --user NAME          the etcd user to authenticate as\n"
    "  --password-file FILE its password, on the file's first line\n"
    "  --json               status as JSON, for scripts\n"
    "\n"
    "Exit status: 0 fine (apply: nothing changed), 3 apply changed the scope, 1 refused or\n"
    "failed (nothing published), 2 bad usage.\n",
    {{"endpoints", true},
     {"scope", true},
     {"for", true},
     {"prefix", true},
     {"cacert", true},
     {"cert", true},
     {"key", true},
     {"user", true},
     {"password-file", true},
     {"json", false}},
    1,
    3};

struct SAction {
  const char* name;
  size_t words;  // after the action's name
  bool scope;    // needs --scope
  std::vector<const char*> allowed;
};

const SAction kActions[] = {
    {"apply", 1, true, {}}, {"get", 0, true, {}},           {"raise", 2, true, {"for"}},
    {"clear", 1, true, {}}, {"status", 0, false, {"json"}},
};

}  // namespace

const SVerbSyntax& CFleetVerb::Syntax() const { return kSyntax; }

bool CFleetVerb::Connection(const CCtlArguments& arguments, fleet::SFleetConfig& config,
                            std::string& problem) const {
  const char* variable = std::getenv("ORVANE_FLEET_ENDPOINTS");
  std::string endpoints = arguments.Value("endpoints");
  if (endpoints.empty() && variable != nullptr) endpoints = variable;
  if (endpoints.empty()) {
    problem = "fleet needs --endpoints URL[,URL...] (or ORVANE_FLEET_ENDPOINTS)";
    return false;
  }
  if (!fleet::SetConfigValue("endpoints", endpoints, config, problem)) return false;
  for (const char* name : {"prefix", "cacert", "cert", "key", "user", "password-file"})
    if (arguments.Has(name) && !fleet::SetConfigValue(name, arguments.Value(name), config, problem))
      return false;
  config.machine = "operator";  // a publisher is no machine of the fleet
  return true;
}

int CFleetVerb::Run(const CCtlArguments& arguments) {
  const std::vector<std::string>& words = arguments.Words();
  const SAction* action = nullptr;
  for (const SAction& known : kActions)
    if (words[0] == known.name) action = &known;
  if (action == nullptr) return Usage("\"" + words[0] + "\" is no fleet action");
  if (words.size() != action->words + 1)
    return Usage(std::string("fleet ") + action->name + " takes " + std::to_string(action->words) +
                 (action->words == 1 ? " argument" : " arguments"));
  for (const char* name : {"for", "json"}) {
    bool allowed = false;
    for (const char* own : action->allowed) allowed = allowed || std::string(own) == name;
    if (arguments.Has(name) && !allowed)
      return Usage(std::string("--") + name + " is not an option of fleet " + action->name);
  }
  std::string problem;
  if (action->scope && !arguments.Has("scope"))
    return Usage(std::string("fleet ") + action->name + " needs --scope SCOPE");
  if (!action->scope && arguments.Has("scope"))
    return Usage(std::string("--scope is not an option of fleet ") + action->name);
  const std::string scope = arguments.Value("scope");
  if (action->scope && !fleet::ParseScope(scope, problem)) return Usage(problem);
  fleet::SFleetConfig config;
  if (!Connection(arguments, config, problem)) return Usage(problem);
  if (!fleet::CompleteConfig(config, problem)) return Fail(problem);

  if (words[0] == "status") {
    CFleetStatusReport report(config, m_out, m_err);
    return report.Run(arguments.Has("json"));
  }
  CFleetPublisher publisher(config, scope, m_out, m_err);
  if (words[0] == "apply") return publisher.Apply(words[1]);
  if (words[0] == "get") return publisher.Get();
  if (words[0] == "raise") {
    if (!arguments.Has("for")) return Usage("fleet raise needs --for DURATION");
    return publisher.Raise(words[1], words[2], arguments.Value("for"));
  }
  return publisher.Clear(words[1]);
}

}  // namespace ctl
