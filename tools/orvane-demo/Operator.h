// The operator's side of the demo: orvane-reg commands run as separate processes, each
// shown as it would be typed in a shell.
#pragma once

#include <string>
#include <vector>

class COperator {
 public:
  explicit COperator(std::string regTool) : m_regTool(std::move(regTool)) {}

  // Runs "orvane-reg ARGUMENTS..." and waits for it; true when it exited with status 0.
  bool Run(const std::vector<std::string>& arguments) const;

 private:
  std::string m_regTool;
};

// The word as a shell would need it: double-quoted when it holds anything but plain
// characters (backslashes stay literal inside double quotes).
std::string ShellWord(const std::string& word);
