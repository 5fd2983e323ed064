#include "CheckVerb.h"

#include <ostream>

#include "ErrorText.h"
#include "RegFileTree.h"
#include "RunningProcesses.h"
#include "SettingsCheck.h"
#include "StoreFile.h"
#include "StoreView.h"
#include "TimeText.h"

namespace ctl {

namespace {

const SVerbSyntax kSyntax = {
    "check",
    "orvane-ctl check [FILE.reg]",
    "every setting that a load would skip, misread or never find",
    "Checks the whole Orvane tree of the store, or of a .reg file before it is imported,\n"
    "against the settings Orvane reads: value names (with the nearest known name for one it\n"
    "does not know), types, ranges, keys it never looks at, keys spelt like its own, expired\n"
    "temporary levels, and, for the store, the keys a load needs. One line per finding.\n"
    "\n"
    "Exit status: 0 without findings, 1 with.\n",
    {},
    0,
    1};

}  // namespace

const SVerbSyntax& CCheckVerb::Syntax() const { return kSyntax; }

int CCheckVerb::Run(const CCtlArguments& arguments) {
  return arguments.Words().empty() ? CheckStore() : CheckFile(arguments.Words()[0]);
}

int CCheckVerb::CheckStore() {
  CStoreView view;
  std::string problem;
  if (!view.Read(problem)) return Fail(problem);
  toolsettings::SCheckContext context;
  context.now = toolsettings::SecondsNow();
  // The modules that running processes registered tell a module key spelt otherwise.
  std::vector<SRunningProcess> processes;
  if (ListRunningProcesses(processes) == ERROR_SUCCESS)
    context.registered = RegisteredModules(processes);
  const std::vector<toolsettings::SFinding> findings =
      toolsettings::CheckTree(view.Machine(), context);
  for (const toolsettings::SFinding& finding : findings)
    m_out << regtool::Printable(finding.key) << ": " << regtool::Printable(finding.message) << "\n";
  const std::string store = toolstore::StoreDescription(view.StorePath());
  if (findings.empty()) {
    m_out << "No findings in " << store << ".\n";
    return kFine;
  }
  m_out << findings.size() << (findings.size() == 1 ? " finding" : " findings") << " in " << store
        << ".\n";
  return kFinding;
}

int CCheckVerb::CheckFile(const std::string& path) {
  std::vector<regfile::SRegOperation> operations;
  std::vector<std::string> warnings;
  std::string problem;
  if (!toolsettings::LoadRegFile(path, operations, problem, &warnings)) return Fail(problem);
  std::string warningLines;  // written at once: standard error is unbuffered
  for (const std::string& warning : warnings)
    warningLines += "orvane-ctl: warning: " + regtool::Printable(warning) + "\n";
  m_err << warningLines << std::flush;
  toolsettings::CKeyNode machine("HKEY_LOCAL_MACHINE");
  toolsettings::BuildFileTree(operations, machine);
  toolsettings::SCheckContext context;
  context.now = toolsettings::SecondsNow();
  // A file may add to what the store holds: what it lacks is no finding.
  context.reportMissing = false;
  const std::vector<toolsettings::SFinding> findings = toolsettings::CheckTree(machine, context);
  const std::string shown = regtool::Printable(path);
  for (const toolsettings::SFinding& finding : findings)
    m_out << shown << ":" << finding.line << ": " << regtool::Printable(finding.key) << ": "
          << regtool::Printable(finding.message) << "\n";
  if (findings.empty()) {
    m_out << "No findings in " << shown << ".\n";
    return kFine;
  }
  m_out << findings.size() << (findings.size() == 1 ? " finding" : " findings") << " in " << shown
        << ".\n";
  return kFinding;
}

}  // namespace ctl
