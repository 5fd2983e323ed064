// raise: a level for a while at an application's or a module's key, which every running
// process follows at once and drops by itself at its end.
#pragma once

#include "CtlVerb.h"

namespace ctl {

class CRaiseVerb : public CCtlVerb {
 public:
  using CCtlVerb::CCtlVerb;
  const SVerbSyntax& Syntax() const override;
  int Run(const CCtlArguments& arguments) override;
};

}  // namespace ctl
