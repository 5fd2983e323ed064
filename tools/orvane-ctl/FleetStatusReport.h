// fleet status: every machine whose follower holds its record in etcd (a machine whose
// follower is gone drops out with its lease), with its groups, the revision its store holds
// beside the latest of its scopes, its processes and its last error.
#pragma once

#include <iosfwd>

#include "EtcdClient.h"
#include "FleetConfig.h"
#include "FleetLayout.h"

namespace ctl {

class CFleetStatusReport {
 public:
  CFleetStatusReport(const fleet::SFleetConfig& config, std::ostream& out, std::ostream& err);
  int Run(bool asJson);

 private:
  etcd::CEtcdClient m_client;
  fleet::CFleetLayout m_layout;
  std::ostream& m_out;
  std::ostream& m_err;
};

}  // namespace ctl
