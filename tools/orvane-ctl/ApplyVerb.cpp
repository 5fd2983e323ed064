#include "ApplyVerb.h"

#include <ostream>

#include "ErrorText.h"
#include "KeyPlace.h"
#include "RegFileTree.h"
#include "SettingsCheck.h"
#include "StoreFile.h"
#include "StoreTreeWrite.h"
#include "StoreView.h"
#include "TimeText.h"
#include "TreeDiff.h"
#include "logregistry/SettingNames.h"

namespace ctl {

namespace {

const SVerbSyntax kSyntax = {
    "apply",
    "orvane-ctl apply FILE.reg [--dry-run]",
    "make the store's Orvane settings exactly what a .reg file says",
    "Makes the Orvane settings of the store exactly what FILE.reg says: keys and values it\n"
    "names are added or changed, everything else below HKLM\\Software\\Vantrel\\Logging\\Orvane\n"
    "is deleted, and so below HKLM\\Software\\Vantrel\\Logging\\EventService when the file names\n"
    "that key. Nothing else may be in the file. All changes are one transaction: all are\n"
    "made, or none. Each change is printed; the file's findings are warnings on standard\n"
    "error, as orvane-ctl check FILE.reg shows them.\n"
    "\n"
    "  --dry-run  print the changes and make none\n"
    "\n"
    "Exit status: 0 when the store already was as the file says, 3 when it was changed (or,\n"
    "with --dry-run, would be), 1 on failure, nothing changed.\n",
    {{"dry-run", false}},
    1,
    1};

}  // namespace

const SVerbSyntax& CApplyVerb::Syntax() const { return kSyntax; }

bool CApplyVerb::ManagedTrees(const std::string& file,
                              const std::vector<regfile::SRegOperation>& operations,
                              std::vector<std::string>& trees, std::string& problem) const {
  const std::string candidates[] = {kSettingsRootPath, kEventServiceSettingsPath};
  bool named[2] = {false, false};
  for (const regfile::SRegOperation& operation : operations) {
    const std::string path = toolsettings::MachinePath(operation);
    bool inside = false;
    for (size_t i = 0; i < 2; ++i) {
      if (!toolsettings::KeyWithin(path, candidates[i])) continue;
      named[i] = inside = true;
    }
    // A key above the settings, without values, only leads to them.
    bool leads = operation.kind == regfile::SRegOperation::CreateKey &&
                 (toolsettings::KeyAbove(path, candidates[0]) ||
                  toolsettings::KeyAbove(path, candidates[1]));
    if (inside || leads) continue;
    problem = file + ":" + std::to_string(operation.line) + ": " + toolsettings::ShownKey(path) +
              " is not one of Orvane's settings: apply changes only " +
              toolsettings::ShownKey(candidates[0]) + " and " +
              toolsettings::ShownKey(candidates[1]) + "; nothing changed";
    return false;
  }
  if (!named[0]) {
    problem = file + " names no key of " + toolsettings::ShownKey(candidates[0]) +
              ", and applying it would delete every setting; nothing changed";
    return false;
  }
  trees.push_back(candidates[0]);
  if (named[1]) trees.push_back(candidates[1]);
  return true;
}

int CApplyVerb::Run(const CCtlArguments& arguments) {
  const std::string& file = arguments.Words()[0];
  const bool dryRun = arguments.Has("dry-run");
  std::string store;
  std::string problem;
  if (!ExistingStore(store, problem)) return Fail(problem + "; nothing changed");
  std::vector<regfile::SRegOperation> operations;
  std::vector<std::string> trees;
  std::vector<std::string> readWarnings;
  if (!toolsettings::LoadRegFile(file, operations, problem, &readWarnings) ||
      !ManagedTrees(file, operations, trees, problem))
    return Fail(problem);
  toolsettings::CKeyNode wanted("HKEY_LOCAL_MACHINE");
  toolsettings::BuildFileTree(operations, wanted);
  toolsettings::SCheckContext context;
  context.now = toolsettings::SecondsNow();
  const std::string shownFile = regtool::Printable(file);
  std::string warnings;  // written at once: standard error is unbuffered
  for (const std::string& warning : readWarnings)
    warnings += "orvane-ctl: warning: " + regtool::Printable(warning) + "\n";
  for (const toolsettings::SFinding& finding : toolsettings::CheckTree(wanted, context))
    warnings += "orvane-ctl: warning: " + shownFile + ":" + std::to_string(finding.line) + ": " +
                regtool::Printable(finding.key) + ": " + regtool::Printable(finding.message) + "\n";
  m_err << warnings << std::flush;

  STreeWrite write;
  const LONG rc = WriteTrees(wanted, trees, dryRun, write);
  const std::vector<STreeChange>& changes = write.changes;
  const bool changing = rc == ERROR_SUCCESS || write.step >= STreeWrite::kChange;
  const size_t shown =
      write.step == STreeWrite::kChange && rc != ERROR_SUCCESS ? write.failed + 1 : changes.size();
  for (size_t i = 0; changing && i < shown; ++i)
    m_out << regtool::Printable(DescribeChange(changes[i])) << "\n";
  if (rc != ERROR_SUCCESS) {
    const std::string where = toolstore::StoreDescription(store);
    if (write.step == STreeWrite::kRead)
      return Fail("cannot read " + where + ": " +
                  (write.tooDeep.empty()
                       ? regtool::Describe(rc)
                       : regtool::KeyTooDeep(toolsettings::ShownKey(write.tooDeep))) +
                  "; nothing changed");
    if (write.step == STreeWrite::kChange)
      return Fail("cannot change " + toolsettings::ShownKey(changes[write.failed].path) + " in " +
                  where + ": " + regtool::Describe(rc) + "; nothing changed");
    return Fail("cannot change " + where + ": " + regtool::Describe(rc) + "; nothing changed");
  }
  const std::string count =
      std::to_string(changes.size()) + (changes.size() == 1 ? " change" : " changes");
  if (changes.empty()) {
    m_out << "Nothing changed: " << toolstore::StoreDescription(store) << " is as " << shownFile
          << " says.\n";
    return kFine;
  }
  if (dryRun) {
    m_out << count << " would make " << toolstore::StoreDescription(store) << " as " << shownFile
          << " says (--dry-run: nothing changed).\n";
  } else {
    m_out << count << " made " << toolstore::StoreDescription(store) << " as " << shownFile
          << " says.\n";
  }
  return kChanged;
}

}  // namespace ctl
