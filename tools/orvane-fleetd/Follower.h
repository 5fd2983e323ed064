// The follower's one thread: a full read of the machine's scopes, then a watch from the
// revision after it; each revision that concerns the machine becomes one store transaction.
// A watch that ends is resumed from the revision after the one applied last, on whichever
// member answers; one whose revisions are compacted away starts over with a full read.
// While etcd cannot be reached the store keeps what it has, and the follower tries again,
// waiting longer each time.
#pragma once

#include <string>
#include <vector>

#include "EtcdClient.h"
#include "EtcdWatch.h"
#include "FleetConfig.h"
#include "FleetLayout.h"
#include "FleetLog.h"
#include "FleetView.h"
#include "MachineStatus.h"

namespace fleetd {

class CFollower {
 public:
  CFollower(const fleet::SFleetConfig& config, CFleetLog& log);
  // Follows until stopFd is readable (a signal's descriptor); the exit status.
  int Run(int stopFd);

 private:
  bool Connect(std::string& problem);
  void Unreachable(const std::string& problem);
  void Take(const etcd::SWatchResponse& response);
  void Apply(long long revision);
  void PublishStatus(bool now);
  // Waits up to ms for stopFd; true when it became readable.
  static bool WaitForStop(int stopFd, long long ms);

  fleet::SFleetConfig m_config;
  CFleetLog& m_log;
  fleet::CFleetLayout m_layout;
  std::vector<std::string> m_scopes;
  etcd::CEtcdClient m_client;
  etcd::CEtcdWatch m_watch;
  CFleetView m_view;
  CMachineStatus m_status;

  bool m_watching = false;
  bool m_needRead = true;
  long long m_applied = 0;
  long long m_appliedAt = 0;
  long long m_connectedSince = 0;
  long long m_unreachableSince = 0;
  long long m_backoffMs = 0;
  std::string m_error;
  long long m_statusDueMs = 0;  // steady milliseconds
};

}  // namespace fleetd
