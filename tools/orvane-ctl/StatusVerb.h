// status: the running processes that use Orvane with the store, as they last published.
#pragma once

#include "CtlVerb.h"

namespace ctl {

struct SRunningProcess;

class CStatusVerb : public CCtlVerb {
 public:
  using CCtlVerb::CCtlVerb;
  const SVerbSyntax& Syntax() const override;
  int Run(const CCtlArguments& arguments) override;

 private:
  void Show(const SRunningProcess& process, long long now);
};

}  // namespace ctl
