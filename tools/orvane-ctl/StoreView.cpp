#include "StoreView.h"

#include <orvane/eventsvc.h>
#include <orvane/orvane.h>
#include <orvane/platform/RegistryTransaction.h>

#include "ErrorText.h"
#include "KeyPlace.h"
#include "StoreFile.h"
#include "StoreTreeReader.h"

namespace ctl {

bool ExistingStore(std::string& path, std::string& problem) {
  path = toolstore::StorePath();
  if (path.empty()) {
    problem = "no store: set ORVANE_REGISTRY, or HOME for the default store";
    return false;
  }
  if (!toolstore::StoreExists(path)) {
    problem = toolstore::StoreDescription(path) + " does not exist";
    return false;
  }
  return true;
}

bool CStoreView::Read(std::string& problem) {
  if (!ExistingStore(m_path, problem)) return false;
  CRegistryReadSnapshot snapshot;
  std::string tooDeep;
  const LONG rc = toolsettings::ReadSettingsArea(m_machine, tooDeep);
  if (rc != ERROR_SUCCESS) {
    problem = "cannot read " + toolstore::StoreDescription(m_path) + ": " +
              (tooDeep.empty() ? regtool::Describe(rc)
                               : regtool::KeyTooDeep(toolsettings::ShownKey(tooDeep)));
    return false;
  }
  m_orvane = LookUpServer(CLSID_OrvaneLogger);
  m_eventService = LookUpServer(CLSID_EventService);
  return true;
}

}  // namespace ctl
