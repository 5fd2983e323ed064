#include "ApplyVerb.h"

#include <orvane/platform/RegistryTransaction.h>

#include <memory>
#include <ostream>

#include "ErrorText.h"
#include "KeyPlace.h"
#include "RegFileTree.h"
#include "SettingsCheck.h"
#include "StoreFile.h"
#include "StoreTransaction.h"
#include "StoreTreeReader.h"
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

// Path is tree or lies below it.
bool Within(const std::string& path, const std::string& tree) {
  return toolsettings::SameName(path, tree) ||
         (path.size() > tree.size() && path[tree.size()] == '\\' &&
          toolsettings::SameName(path.substr(0, tree.size()), tree));
}

// Path is a key above tree.
bool Above(const std::string& path, const std::string& tree) {
  return path.size() < tree.size() && tree[path.size()] == '\\' &&
         toolsettings::SameName(tree.substr(0, path.size()), path);
}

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
      if (!Within(path, candidates[i])) continue;
      named[i] = inside = true;
    }
    // A key above the settings, without values, only leads to them.
    bool leads = operation.kind == regfile::SRegOperation::CreateKey &&
                 (Above(path, candidates[0]) || Above(path, candidates[1]));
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
  if (!toolsettings::LoadRegFile(file, operations, problem) ||
      !ManagedTrees(file, operations, trees, problem))
    return Fail(problem);
  toolsettings::CKeyNode wanted("HKEY_LOCAL_MACHINE");
  toolsettings::BuildFileTree(operations, wanted);
  toolsettings::SCheckContext context;
  context.now = toolsettings::SecondsNow();
  for (const toolsettings::SFinding& finding : toolsettings::CheckTree(wanted, context))
    m_err << "orvane-ctl: warning: " << file << ":" << finding.line << ": " << finding.key << ": "
          << finding.message << "\n";

  // The store is read and written under one write lock: nobody changes it in between.
  std::unique_ptr<CRegistryReadSnapshot> snapshot;
  std::unique_ptr<regtool::CStoreTransaction> transaction;
  if (dryRun) {
    snapshot = std::make_unique<CRegistryReadSnapshot>();
  } else {
    transaction = std::make_unique<regtool::CStoreTransaction>();
    if (transaction->Status() != ERROR_SUCCESS)
      return Fail("cannot change " + toolstore::StoreDescription(store) + ": " +
                  regtool::Describe(transaction->Status()) + "; nothing changed");
  }
  std::vector<STreeChange> changes;
  for (const std::string& tree : trees) {
    toolsettings::CKeyNode current(toolsettings::SplitKeyPath(tree).back());
    LONG rc = toolsettings::ReadKeyTree(HKEY_LOCAL_MACHINE, tree, current);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
      return Fail("cannot read " + toolstore::StoreDescription(store) + ": " +
                  regtool::Describe(rc) + "; nothing changed");
    DiffTrees(rc == ERROR_SUCCESS ? &current : nullptr, wanted.Find(tree), tree, changes);
  }
  for (const STreeChange& change : changes) {
    m_out << DescribeChange(change) << "\n";
    if (dryRun) continue;
    const LONG rc = ApplyChange(change);
    if (rc != ERROR_SUCCESS)
      return Fail("cannot change " + toolsettings::ShownKey(change.path) + " in " +
                  toolstore::StoreDescription(store) + ": " + regtool::Describe(rc) +
                  "; nothing changed");
  }
  if (!dryRun && !changes.empty()) {
    const LONG rc = transaction->Commit();
    if (rc != ERROR_SUCCESS)
      return Fail("cannot change " + toolstore::StoreDescription(store) + ": " +
                  regtool::Describe(rc) + "; nothing changed");
  }
  const std::string count =
      std::to_string(changes.size()) + (changes.size() == 1 ? " change" : " changes");
  if (changes.empty()) {
    m_out << "Nothing changed: " << toolstore::StoreDescription(store) << " is as " << file
          << " says.\n";
    return kFine;
  }
  if (dryRun) {
    m_out << count << " would make " << toolstore::StoreDescription(store) << " as " << file
          << " says (--dry-run: nothing changed).\n";
  } else {
    m_out << count << " made " << toolstore::StoreDescription(store) << " as " << file
          << " says.\n";
  }
  return kChanged;
}

}  // namespace ctl
