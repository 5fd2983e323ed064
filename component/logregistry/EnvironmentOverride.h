// What a process's own environment says of its logging, above the store, for that process
// alone and for the one run: a developer's ORVANE_LEVEL=debug ./prog.
//   ORVANE_LEVEL   a level for every module ("debug", "35"), and levels of single modules
//                  ("netio=Debug_3"), separated by commas: "Info,netio=42,payments=err"
//   ORVANE_OUTPUT  "console" (or "stdout"), "stderr", "file:PATH", "syslog" or "none"
// The store stays the machine's truth: every load reads it as before, and the override is
// laid over what it read. A variable that cannot be read whole is ignored whole, and says
// why. A setuid or setgid program sees neither (GetEnvironmentVariableA).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "logregistry/OutputSelection.h"

class CEnvironmentOverride {
 public:
  // The process's variables.
  static CEnvironmentOverride FromEnvironment();
  // The texts the variables hold; null for one that is not set.
  CEnvironmentOverride(const char* level, const char* output);

  // A variable is set and understood: its settings come before the store's.
  bool InForce() const { return m_levelInForce || m_outputInForce; }
  // The level a module writes up to under the override, or -1 when the store's stays.
  int LevelOf(const std::string& module) const;
  // The level of every module without one of its own here, or -1.
  int AllModulesLevel() const { return m_allModules; }
  bool OverridesLevels() const { return m_levelInForce; }
  bool OverridesOutput() const { return m_outputInForce; }
  // stored, with the output replaced by the override's when there is one.
  OutputSettings Output(const OutputSettings& stored) const;

  // For the status record: each variable as it was set ("" when not), and why one is
  // ignored ("" when none is).
  const std::string& LevelText() const { return m_levelText; }
  const std::string& OutputText() const { return m_outputText; }
  const std::string& Problem() const { return m_problem; }

 private:
  void ParseLevels(const std::string& text);
  void ParseOutput(const std::string& text);
  void Ignore(const char* variable, const std::string& text, const char* why);

  std::string m_levelText;
  std::string m_outputText;
  std::string m_problem;
  bool m_levelInForce = false;
  int m_allModules = -1;
  std::vector<std::pair<std::string, int>> m_modules;
  bool m_outputInForce = false;
  OutputType m_outputType = OutputType::NotRead;
  std::string m_outputFile;
};
