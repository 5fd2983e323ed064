#include "StoreTreeWrite.h"

#include <orvane/platform/RegistryTransaction.h>

#include <memory>

#include "StoreTransaction.h"
#include "StoreTreeReader.h"

namespace ctl {

LONG WriteTrees(const toolsettings::CKeyNode& wanted, const std::vector<std::string>& trees,
                bool dryRun, STreeWrite& write) {
  write = STreeWrite();
  std::unique_ptr<CRegistryReadSnapshot> snapshot;
  std::unique_ptr<regtool::CStoreTransaction> transaction;
  if (dryRun) {
    snapshot = std::make_unique<CRegistryReadSnapshot>();
  } else {
    transaction = std::make_unique<regtool::CStoreTransaction>();
    if (transaction->Status() != ERROR_SUCCESS) return transaction->Status();
  }
  write.step = STreeWrite::kRead;
  for (const std::string& tree : trees) {
    toolsettings::CKeyNode current(toolsettings::SplitKeyPath(tree).back());
    const LONG rc = toolsettings::ReadKeyTree(HKEY_LOCAL_MACHINE, tree, current, write.tooDeep);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return rc;
    DiffTrees(rc == ERROR_SUCCESS ? &current : nullptr, wanted.Find(tree), tree, write.changes);
  }
  if (dryRun || write.changes.empty()) return ERROR_SUCCESS;
  write.step = STreeWrite::kChange;
  for (write.failed = 0; write.failed < write.changes.size(); ++write.failed) {
    const LONG rc = ApplyChange(write.changes[write.failed]);
    if (rc != ERROR_SUCCESS) return rc;
  }
  write.step = STreeWrite::kCommit;
  return transaction->Commit();
}

}  // namespace ctl
