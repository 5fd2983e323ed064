#include "StatusVerb.h"

#include <pwd.h>

#include <cstdlib>
#include <ostream>

#include "ErrorText.h"
#include "OutputChoice.h"
#include "RunningProcesses.h"
#include "SettingsTree.h"
#include "StoreFile.h"
#include "StoreView.h"
#include "TimeText.h"
#include "logregistry/SettingNames.h"

namespace ctl {

namespace {

const SVerbSyntax kSyntax = {
    "status",
    "orvane-ctl status [--pid PID] [--app APP]",
    "the running processes that use Orvane, their outputs and last errors",
    "Lists the running processes that use Orvane with this store: process id, user,\n"
    "application, registered modules with the highest level each writes, the output in\n"
    "force (type and file) and its last error, the time of the last load, the temporary\n"
    "levels in force, and the levels or output that the process's environment gives it\n"
    "over the store (ORVANE_LEVEL, ORVANE_OUTPUT). Each process publishes this at each\n"
    "load.\n"
    "\n"
    "  --pid PID  only that process\n"
    "  --app APP  only the processes of that application\n"
    "\n"
    "Exit status: 0, or 1 when a process shown reports an error or none matches --pid or\n"
    "--app.\n",
    {{"pid", true}, {"app", true}},
    0,
    0};

std::string UserName(DWORD uid) {
  if (const passwd* entry = getpwuid(uid)) return entry->pw_name;
  return std::to_string(uid);
}

// "3 s", "9 min 40 s", "2 h 5 min".
std::string Span(long long seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600)
    return std::to_string(seconds / 60) + " min" +
           (seconds % 60 ? " " + std::to_string(seconds % 60) + " s" : "");
  return std::to_string(seconds / 3600) + " h" +
         (seconds % 3600 / 60 ? " " + std::to_string(seconds % 3600 / 60) + " min" : "");
}

}  // namespace

const SVerbSyntax& CStatusVerb::Syntax() const { return kSyntax; }

// Every text of a record is shown through Printable: any user's process may publish one,
// and its names must not reach the operator's terminal as control sequences.
void CStatusVerb::Show(const SRunningProcess& process, long long now) {
  using regtool::Printable;
  const SProcessStatus& status = process.status;
  m_out << "process " << process.pid << " (user " << Printable(UserName(process.uid)) << "): "
        << (status.application.empty() ? "no application registered"
                                       : Printable(status.application))
        << "\n";
  std::string modules;
  for (const SStatusModule& module : status.modules)
    modules +=
        (modules.empty() ? "" : ", ") + Printable(module.name) + " " + std::to_string(module.level);
  if (status.moreModules != 0) modules += ", and " + std::to_string(status.moreModules) + " more";
  m_out << "  modules      " << (modules.empty() ? "none registered" : modules) << "\n";
  std::string output = DescribeOutput(status.output, Printable(status.file));
  if (status.configured != status.output)
    output += " (configured: " + DescribeType(status.configured) +
              (status.configuredFile.empty() ? "" : ", " + Printable(status.configuredFile)) + ")";
  m_out << "  output       " << output << "\n";
  if (!status.error.empty()) m_out << "  last error   " << Printable(status.error) << "\n";
  m_out << "  last load    " << toolsettings::UtcText(process.lastLoad) << " ("
        << Span(now - process.lastLoad) << " ago)\n";
  for (const SStatusTemporary& temporary : status.temporaries)
    m_out << "  temporary    " << temporary.level << " at " << Printable(temporary.key) << " until "
          << toolsettings::UtcText(static_cast<long long>(temporary.until)) << " ("
          << Span(static_cast<long long>(temporary.until) - now) << " left)\n";
  std::string overrides;
  if (!status.levelOverride.empty())
    overrides += std::string(kLevelOverrideVariable) + "=" + Printable(status.levelOverride);
  if (!status.outputOverride.empty())
    overrides += (overrides.empty() ? "" : " ") + std::string(kOutputOverrideVariable) + "=" +
                 Printable(status.outputOverride);
  if (!overrides.empty())
    m_out << "  override     " << overrides << ", for this process only, over the store\n";
  if (!status.overrideProblem.empty())
    m_out << "  override     " << Printable(status.overrideProblem) << "\n";
}

int CStatusVerb::Run(const CCtlArguments& arguments) {
  DWORD pid = 0;
  if (arguments.Has("pid")) {
    const std::string text = arguments.Value("pid");
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number == 0 || number > 0xFFFFFFFFul)
      return Usage("\"" + text + "\" is no process id");
    pid = static_cast<DWORD>(number);
  }
  std::string store;
  std::string problem;
  if (!ExistingStore(store, problem)) return Fail(problem);
  std::vector<SRunningProcess> processes;
  const LONG rc = ListRunningProcesses(processes);
  if (rc != ERROR_SUCCESS)
    return Fail("cannot list the processes of " + toolstore::StoreDescription(store) + ": " +
                regtool::Describe(rc));
  const long long now = toolsettings::SecondsNow();
  size_t shown = 0;
  bool errors = false;
  for (const SRunningProcess& process : processes) {
    if (pid != 0 && process.pid != pid) continue;
    if (arguments.Has("app") &&
        !toolsettings::SameName(process.status.application, arguments.Value("app")))
      continue;
    if (shown++ != 0) m_out << "\n";
    Show(process, now);
    errors = errors || !process.status.error.empty() || !process.status.overrideProblem.empty();
  }
  const bool filtered = pid != 0 || arguments.Has("app");
  if (shown == 0) {
    m_out << "No process" << (filtered ? " that matches" : "") << " uses Orvane with "
          << toolstore::StoreDescription(store) << ".\n";
    return filtered ? kFinding : kFine;
  }
  m_out << "\n"
        << shown << (shown == 1 ? " process uses" : " processes use") << " Orvane with "
        << toolstore::StoreDescription(store) << ".\n";
  return errors ? kFinding : kFine;
}

}  // namespace ctl
