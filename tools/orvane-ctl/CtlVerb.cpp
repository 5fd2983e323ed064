#include "CtlVerb.h"

#include <ostream>

namespace ctl {

int CCtlVerb::Fail(const std::string& message) {
  m_err << "orvane-ctl: " << message << std::endl;
  return kFinding;
}

int CCtlVerb::Usage(const std::string& message) {
  m_err << "orvane-ctl: " << message << " (see orvane-ctl " << Syntax().verb << " --help)"
        << std::endl;
  return kUsage;
}

}  // namespace ctl
