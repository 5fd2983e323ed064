// check: the findings about the store's Orvane settings, or about a .reg file's.
#pragma once

#include "CtlVerb.h"

namespace ctl {

class CCheckVerb : public CCtlVerb {
 public:
  using CCtlVerb::CCtlVerb;
  const SVerbSyntax& Syntax() const override;
  int Run(const CCtlArguments& arguments) override;

 private:
  int CheckStore();
  int CheckFile(const std::string& path);
};

}  // namespace ctl
