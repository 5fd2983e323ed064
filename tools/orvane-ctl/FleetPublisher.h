// What an operator publishes for a scope of the fleet: its settings, and temporary levels
// bound to leases. Every change is one etcd transaction.
#pragma once

#include <iosfwd>
#include <string>

#include "EtcdClient.h"
#include "FleetConfig.h"
#include "FleetLayout.h"

namespace ctl {

class CFleetPublisher {
 public:
  CFleetPublisher(const fleet::SFleetConfig& config, std::string scope, std::ostream& out,
                  std::ostream& err);

  int Apply(const std::string& file);
  int Get();
  int Raise(const std::string& target, const std::string& level, const std::string& duration);
  int Clear(const std::string& target);

 private:
  int Fail(const std::string& message);
  // Publishes document at the scope's key if it still holds what was read.
  bool PutIfUnchanged(const std::string& document, bool existed, long long modRevision,
                      bool& succeeded, long long& revision, std::string& problem);

  etcd::CEtcdClient m_client;
  fleet::CFleetLayout m_layout;
  std::string m_scope;
  std::ostream& m_out;
  std::ostream& m_err;
};

}  // namespace ctl
