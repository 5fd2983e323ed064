// delete: a key with everything below it, or some of its values.
#pragma once

#include "RegVerb.h"

namespace regtool {

class CDeleteVerb : public CRegVerb {
 public:
  explicit CDeleteVerb(CToolOutput& output);
  int Run(const CRegArguments& arguments) override;

 private:
  bool Confirm(const std::string& question);
};

}  // namespace regtool
