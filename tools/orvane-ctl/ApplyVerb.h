// apply: makes the store's Orvane settings exactly what a .reg file says, in one
// transaction, and says what it changed.
#pragma once

#include <vector>

#include "CtlVerb.h"
#include "RegFileParser.h"

namespace ctl {

class CApplyVerb : public CCtlVerb {
 public:
  using CCtlVerb::CCtlVerb;
  const SVerbSyntax& Syntax() const override;
  int Run(const CCtlArguments& arguments) override;

 private:
  // The settings trees the file names (the root's path, and the event service's if named);
  // false with a problem for an operation outside them.
  bool ManagedTrees(const std::string& file, const std::vector<regfile::SRegOperation>& operations,
                    std::vector<std::string>& trees, std::string& problem) const;
};

}  // namespace ctl
