// import: a .reg file, applied whole as one transaction or not at all.
#pragma once

#include "RegVerb.h"

namespace regtool {

class CImportVerb : public CRegVerb {
 public:
  explicit CImportVerb(CToolOutput& output);
  int Run(const CRegArguments& arguments) override;
};

}  // namespace regtool
