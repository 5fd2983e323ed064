// Runs code or programs in child processes with a watchdog: a child that hangs is killed
// and reported as such, so a hang fails a test instead of stalling the suite.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace child {

struct Outcome {
  bool ended = false;  // false: still running at the deadline, killed
  int status = 0;      // waitpid status when ended
  bool ExitedWith(int code) const;
  std::string Describe() const;
};

// fork()s; the child runs body and _exits with its result.
Outcome RunInChild(const std::function<int()>& body, int deadlineSeconds);

// Starts a program (argv[0] is its path) with the current environment; -1 on failure. When
// outputPath is given, its standard output and error go there.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& outputPath = "");
// Waits for a child started by Spawn or fork; kills it at the deadline.
Outcome Wait(pid_t pid, int deadlineSeconds);
Outcome RunProgram(const std::vector<std::string>& argv, int deadlineSeconds,
                   const std::string& outputPath = "");

// Path of a program built into <build>/tests or <build>/bin (from ORVANE_BUILD_DIR).
std::string BuildPath(const std::string& relative);

}  // namespace child
