// export: a key and everything below it as a .reg file that import reads back the same.
#pragma once

#include "RegFileWriter.h"
#include "RegKeyArgument.h"
#include "RegVerb.h"

namespace regtool {

class CExportVerb : public CRegVerb {
 public:
  explicit CExportVerb(CToolOutput& output);
  int Run(const CRegArguments& arguments) override;

 private:
  // Fills writer with the tree; false after reporting why it cannot be exported.
  bool Collect(const SKeyArgument& where, regfile::CRegFileWriter& writer);
};

}  // namespace regtool
