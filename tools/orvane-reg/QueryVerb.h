// query: a key's values and subkeys, or one value, or a search through the tree (/s).
#pragma once

#include "RegKeyArgument.h"
#include "RegVerb.h"

namespace regtool {

class CQueryVerb : public CRegVerb {
 public:
  explicit CQueryVerb(CToolOutput& output);
  int Run(const CRegArguments& arguments) override;

 private:
  int ShowValue(HKEY key, const SKeyArgument& where, const std::string& name, bool isDefault);
  int ShowKey(HKEY key, const SKeyArgument& where);
  int ShowTree(HKEY key, const SKeyArgument& where);
  int Search(HKEY key, const SKeyArgument& where, const std::string& name);
  int Finish(LONG rc, const std::string& tooDeep, const SKeyArgument& where);
};

}  // namespace regtool
