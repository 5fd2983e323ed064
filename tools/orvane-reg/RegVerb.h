// One verb of orvane-reg: its syntax and help, and its work.
#pragma once

#include <string>

#include "RegArguments.h"
#include "ToolOutput.h"

namespace regtool {

class CRegVerb {
 public:
  CRegVerb(CToolOutput& output, const SVerbSyntax& syntax) : m_output(output), m_syntax(syntax) {}
  virtual ~CRegVerb() = default;
  CRegVerb(const CRegVerb&) = delete;
  CRegVerb& operator=(const CRegVerb&) = delete;

  const SVerbSyntax& Syntax() const { return m_syntax; }
  // The exit status: 0 success, 1 failure (reported through the output).
  virtual int Run(const CRegArguments& arguments) = 0;

 protected:
  CToolOutput& m_output;

 private:
  const SVerbSyntax& m_syntax;
};

}  // namespace regtool
