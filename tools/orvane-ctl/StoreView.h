// What orvane-ctl reads of the store before it explains or checks anything: Orvane's
// settings and the registrations of its two servers, all in one snapshot. A missing store
// is refused, never made.
#pragma once

#include <string>

#include "ServerRegistration.h"
#include "SettingsTree.h"

namespace ctl {

class CStoreView {
 public:
  CStoreView() : m_machine("HKEY_LOCAL_MACHINE") {}

  // False with a problem that names the store.
  bool Read(std::string& problem);

  const std::string& StorePath() const { return m_path; }
  const toolsettings::CKeyNode& Machine() const { return m_machine; }
  const SServerRegistration& Orvane() const { return m_orvane; }
  const SServerRegistration& EventService() const { return m_eventService; }

 private:
  std::string m_path;
  toolsettings::CKeyNode m_machine;
  SServerRegistration m_orvane;
  SServerRegistration m_eventService;
};

// The store's path when it exists; false with a problem naming it otherwise.
bool ExistingStore(std::string& path, std::string& problem);

}  // namespace ctl
