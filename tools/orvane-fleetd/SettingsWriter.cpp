#include "SettingsWriter.h"

#include "ErrorText.h"
#include "ScopeMerge.h"
#include "StoreTreeWrite.h"
#include "logregistry/SettingNames.h"

namespace fleetd {

SWriteOutcome WriteMachineSettings(const CFleetView& view, const fleet::CFleetLayout& layout,
                                   const std::vector<std::string>& scopes) {
  SWriteOutcome outcome;
  toolsettings::CKeyNode hklm("HKEY_LOCAL_MACHINE");
  fleet::SMergeResult merge;
  if (!fleet::MergeScopes(view.Records(), layout, scopes, hklm, merge, outcome.problem))
    return outcome;
  outcome.notes = merge.notes;
  outcome.published = merge.anySettings;
  // Nothing published for this machine yet: its own settings stay as they are.
  if (!merge.anySettings) {
    outcome.written = true;
    return outcome;
  }
  ctl::STreeWrite write;
  const LONG rc = ctl::WriteTrees(hklm, {kSettingsRootPath}, false, write);
  if (rc != ERROR_SUCCESS) {
    outcome.problem = "cannot change the store: " + regtool::Describe(rc);
    return outcome;
  }
  outcome.written = true;
  outcome.changes = write.changes.size();
  return outcome;
}

}  // namespace fleetd
