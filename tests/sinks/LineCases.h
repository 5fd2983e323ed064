// The argument cases that every writing logger is checked against.
#pragma once

#include <string>
#include <vector>

struct LineCase {
  int level;
  const char* application;
  const char* module;
  const char* text;
};

inline std::vector<LineCase> LineCases() {
  static const std::string longModule(300, 'm');
  static const std::string longText(5000, 't');
  static const std::string longApplication(120, 'a');
  std::vector<LineCase> cases;
  for (int level : {5, 30, 35, 42, 0, 46, -1, 1, 45}) {
    cases.push_back({level, "Billing", "netio", "connected"});
  }
  cases.push_back({35, "", "netio", "connected"});
  cases.push_back({20, "Billing", longModule.c_str(), "connected"});
  cases.push_back({20, longApplication.c_str(), "netio", longText.c_str()});
  cases.push_back({35, "Billing", "netio", ""});
  cases.push_back({35, "", "", "100% of %s and %d stay as they are\t"});
  return cases;
}
