// The orvane-reg program: reg.exe's query, add, delete, import and export over the store.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "ToolOutput.h"

namespace regtool {

class CRegVerb;

class CRegTool {
 public:
  CRegTool(std::ostream& out, std::ostream& err) : m_output(out, err) {}
  // args without the program name; returns the exit status (0 success, 1 failure).
  int Run(const std::vector<std::string>& args);

 private:
  void Usage(std::ostream& stream, const std::vector<CRegVerb*>& verbs) const;

  CToolOutput m_output;
};

}  // namespace regtool
