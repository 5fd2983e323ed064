// The fleet's records that concern this machine (the keys of its scopes), as of one etcd
// revision: filled by a full read, kept current by the watch's events.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "EtcdClient.h"
#include "EtcdWatch.h"
#include "FleetLayout.h"

namespace fleetd {

class CFleetView {
 public:
  CFleetView(const fleet::CFleetLayout& layout, const std::vector<std::string>& scopes);

  // Reads every scope at one revision, and replaces the view only when all were read.
  bool FullRead(etcd::CEtcdClient& client, std::string& problem);
  // Takes the events of one revision; true when one of them concerns the machine.
  bool Take(const std::vector<etcd::SWatchEvent>& events, long long revision);

  long long Revision() const { return m_revision; }
  const std::map<std::string, std::string>& Records() const { return m_records; }

 private:
  bool Concerns(const std::string& key) const;

  const fleet::CFleetLayout& m_layout;
  std::vector<std::string> m_scopes;
  std::set<std::string> m_scopeSet;
  std::map<std::string, std::string> m_records;
  long long m_revision = 0;
};

}  // namespace fleetd
