// orvane-log's command line.
#pragma once

#include <string>
#include <vector>

struct LogOptions {
  std::string application = "orvane-log";
  std::string module = "shell";
  int level = 30;  // #Notice, logger(1)'s default priority
  bool reload = false;
  bool fromStandardInput = false;  // TEXT is "-"
  std::vector<std::string> words;  // TEXT, joined by single spaces when logged
};

enum class LogCommand { kRun, kHelp, kVersion, kUsageError };

// On kUsageError, *error says what is wrong.
LogCommand ParseLogOptions(int argc, char** argv, LogOptions* options, std::string* error);

extern const char kLogUsage[];
