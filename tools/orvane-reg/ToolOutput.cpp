#include "ToolOutput.h"

namespace regtool {

int CToolOutput::Fail(const std::string& message) {
  m_err << "ERROR: " << message << std::endl;
  return 1;
}

int CToolOutput::Done() {
  m_out << "The operation completed successfully." << std::endl;
  return 0;
}

}  // namespace regtool
