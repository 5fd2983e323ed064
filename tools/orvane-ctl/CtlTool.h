// The orvane-ctl program: the operator's verbs over Orvane's settings and the processes
// that follow them.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "CtlVerb.h"

namespace ctl {

class CCtlTool {
 public:
  CCtlTool(std::ostream& out, std::ostream& err);
  ~CCtlTool();
  // args without the program name; returns the exit status.
  int Run(const std::vector<std::string>& args);

 private:
  void Usage(std::ostream& stream) const;
  void VerbUsage(std::ostream& stream, const CCtlVerb& verb) const;

  std::ostream& m_out;
  std::ostream& m_err;
  std::vector<std::unique_ptr<CCtlVerb>> m_verbs;
};

}  // namespace ctl
