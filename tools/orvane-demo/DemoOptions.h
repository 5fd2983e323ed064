// orvane-demo's command line.
#pragma once

#include <string>

struct DemoOptions {
  std::string logFile;  // absolute; default billing.log in the current directory
  std::string regTool;  // orvane-reg; default: the one beside this program
};

enum class DemoCommand { kRun, kHelp, kVersion, kUsageError };

DemoCommand ParseDemoOptions(int argc, char** argv, DemoOptions* options, std::string* error);

extern const char kDemoUsage[];
