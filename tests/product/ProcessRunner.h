// Runs a program as a separate process, as a user's shell would, and collects what it
// printed and how it ended.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/Files.h"

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally (killed by a signal)
  std::string out;
  std::string err;
};

class ProcessRunner {
 public:
  // Variables set (or, with an empty value, removed) for the child on top of ours.
  void SetEnv(const std::string& name, const std::string& value) { m_env[name] = value; }
  void SetWorkingDirectory(const std::string& directory) { m_directory = directory; }

  ProcessResult Run(const std::vector<std::string>& argv, const std::string& input = "") const;
  // bash -c script, with -e and pipefail.
  ProcessResult Shell(const std::string& script) const;

 private:
  std::vector<std::string> Environment() const;

  std::map<std::string, std::string> m_env;
  std::string m_directory;
};

// Paths of the build under test (ORVANE_BUILD_DIR, ORVANE_SOURCE_DIR).
std::string BuildPath(const std::string& relative);
std::string SourcePath(const std::string& relative);
