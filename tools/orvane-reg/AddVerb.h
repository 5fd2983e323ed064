// add: creates a key and sets one of its values.
#pragma once

#include "RegVerb.h"

namespace regtool {

class CAddVerb : public CRegVerb {
 public:
  explicit CAddVerb(CToolOutput& output);
  int Run(const CRegArguments& arguments) override;
};

}  // namespace regtool
