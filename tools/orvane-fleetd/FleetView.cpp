#include "FleetView.h"

namespace fleetd {

CFleetView::CFleetView(const fleet::CFleetLayout& layout, const std::vector<std::string>& scopes)
    : m_layout(layout), m_scopes(scopes), m_scopeSet(scopes.begin(), scopes.end()) {}

bool CFleetView::FullRead(etcd::CEtcdClient& client, std::string& problem) {
  std::map<std::string, std::string> records;
  long long revision = 0;
  for (const std::string& scope : m_scopes) {
    const std::string prefix = m_layout.ScopesPrefix() + scope + "/";
    etcd::SRange range;
    // The later scopes at the revision of the first: one state of the fleet, not several.
    if (!client.Range(prefix, etcd::PrefixEnd(prefix), range, problem, revision)) return false;
    if (revision == 0) revision = range.revision;
    for (const etcd::SKeyValue& kv : range.kvs)
      if (Concerns(kv.key)) records[kv.key] = kv.value;
  }
  m_records.swap(records);
  m_revision = revision;
  return true;
}

bool CFleetView::Concerns(const std::string& key) const {
  std::string scope;
  fleet::CFleetLayout::EKind kind;
  return m_layout.ParseScopeKey(key, scope, kind) && m_scopeSet.count(scope) != 0;
}

bool CFleetView::Take(const std::vector<etcd::SWatchEvent>& events, long long revision) {
  bool concerned = false;
  for (const etcd::SWatchEvent& event : events) {
    if (!Concerns(event.kv.key)) continue;
    concerned = true;
    if (event.deleted)
      m_records.erase(event.kv.key);
    else
      m_records[event.kv.key] = event.kv.value;
  }
  m_revision = revision;
  return concerned;
}

}  // namespace fleetd
