// clear: ends a temporary level before its time.
#pragma once

#include "CtlVerb.h"

namespace ctl {

class CClearVerb : public CCtlVerb {
 public:
  using CCtlVerb::CCtlVerb;
  const SVerbSyntax& Syntax() const override;
  int Run(const CCtlArguments& arguments) override;
};

}  // namespace ctl
