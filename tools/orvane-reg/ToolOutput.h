// Where a verb reports: what it shows on standard output, "ERROR: ..." on standard error.
#pragma once

#include <ostream>
#include <string>

namespace regtool {

class CToolOutput {
 public:
  CToolOutput(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

  std::ostream& Out() { return m_out; }
  std::ostream& Err() { return m_err; }
  // One line "ERROR: message"; returns the exit status of a failure, 1.
  int Fail(const std::string& message);
  // reg.exe's line after a change; returns the exit status of success, 0.
  int Done();

 private:
  std::ostream& m_out;
  std::ostream& m_err;
};

}  // namespace regtool
