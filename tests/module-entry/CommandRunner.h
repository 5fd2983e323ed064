// Runs a shell command and keeps what it wrote: its exit status, stdout and stderr.
#pragma once

#include <string>

struct CommandResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// scratchDirectory holds the captured output files.
CommandResult RunCommand(const std::string& command, const std::string& scratchDirectory);
