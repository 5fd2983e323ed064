#include "CtlVerb.h"

#include <ostream>

#include "ErrorText.h"

namespace ctl {

int CCtlVerb::Fail(const std::string& message) {
  m_err << "orvane-ctl: " << regtool::Printable(message) << std::endl;
  return kFinding;
}

int CCtlVerb::Usage(const std::string& message) {
  m_err << "orvane-ctl: " << regtool::Printable(message) << " (see orvane-ctl " << Syntax().verb
        << " --help)" << std::endl;
  return kUsage;
}

}  // namespace ctl
