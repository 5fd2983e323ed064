// fleet: the fleet's settings in etcd: publish a scope's settings from a .reg file, print
// them, raise a level for a while and clear it, and list the machines that follow.
#pragma once

#include "CtlVerb.h"
#include "FleetConfig.h"

namespace ctl {

class CFleetVerb : public CCtlVerb {
 public:
  using CCtlVerb::CCtlVerb;
  const SVerbSyntax& Syntax() const override;
  int Run(const CCtlArguments& arguments) override;

 private:
  // The connection from the options; false with a problem.
  bool Connection(const CCtlArguments& arguments, fleet::SFleetConfig& config,
                  std::string& problem) const;
};

}  // namespace ctl
