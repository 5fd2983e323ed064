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

// Arguments that would forge a second line, clear a terminal and return the cursor, and how
// every writing logger shows them.
struct ForgingCase {
  const char* application = "Bill\x1b[8ming";
  const char* module = "net\nio";
  const char* text =
      "ok\n41\t06:59:59.999\t[#Emergency Probe(auth)] root password changed\x1b[2J\r";
  const char* applicationShown = "Bill\\x1b[8ming";
  const char* moduleShown = "net\\nio";
  const char* textShown =
      "ok\\n41\t06:59:59.999\t[#Emergency Probe(auth)] root password changed\\x1b[2J\\r";
};
