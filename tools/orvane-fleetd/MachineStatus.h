// The machine's record in etcd, held by a lease of the follower's own: granted when there is
// none, kept alive a third of its TTL apart, granted again when it has lapsed (the follower
// was stopped or cut off for longer), and withdrawn when the follower stops.
#pragma once

#include <string>

#include "EtcdClient.h"
#include "FleetLayout.h"
#include "MachineRecord.h"

namespace fleetd {

class CMachineStatus {
 public:
  CMachineStatus(const fleet::CFleetLayout& layout, long long ttlSeconds);

  // Keeps the lease and writes record when it differs from what etcd holds. now: seconds.
  bool Publish(etcd::CEtcdClient& client, fleet::SMachineRecord record, long long now,
               std::string& problem);
  // Revokes the lease, which deletes the record.
  void Withdraw(etcd::CEtcdClient& client);
  // Forgets the lease's state after a disconnect: the next Publish keeps it alive at once.
  void Disconnected() { m_keptUntil = 0; }
  long long TtlSeconds() const { return m_ttl; }

 private:
  bool KeepLease(etcd::CEtcdClient& client, long long now, std::string& problem);

  const fleet::CFleetLayout& m_layout;
  long long m_ttl;
  long long m_lease = 0;
  long long m_keptUntil = 0;  // when a keepalive is due next (seconds)
  std::string m_written;      // the record as last written, without its time
};

// The processes that use Orvane with the store, as their status records say.
std::vector<fleet::SMachineProcess> CurrentProcesses();

}  // namespace fleetd
