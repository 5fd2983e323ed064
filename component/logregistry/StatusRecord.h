// What a process tells an operator's tool (orvane-ctl status) after each load, as the text
// of its status record: one "name=value" line per fact, values escaped so that a name with
// a line break cannot make a line of its own. The tool reads it back with ParseStatusText.
#pragma once

#include <orvane/platform/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "sinks/OutputTable.h"

struct SStatusModule {
  std::string name;
  int level = 0;  // the highest level written; 0 when none is
};

struct SStatusTemporary {
  std::string key;  // "Billing" or "Billing\netio", below Applications Settings
  int level = 0;
  ULONGLONG until = 0;  // seconds since 1970, UTC
};

struct SProcessStatus {
  std::string application;
  OutputType output = OutputType::None;  // the output in force
  std::string file;                      // its file, for File
  OutputType configured = OutputType::NotRead;
  std::string configuredFile;
  std::string error;  // why the configured output is not in force; "" for none
  std::vector<SStatusModule> modules;
  size_t moreModules = 0;  // registered, beyond those listed
  std::vector<SStatusTemporary> temporaries;
  // The environment's variables in force for this process (ORVANE_LEVEL, ORVANE_OUTPUT), as
  // set; "" for one not set or ignored. overrideProblem: why one is ignored.
  std::string levelOverride;
  std::string outputOverride;
  std::string overrideProblem;
};

// A record lists this many modules at most, so that publishing stays small however many
// modules a process registers.
constexpr size_t kMaxStatusModules = 100;

std::string StatusText(const SProcessStatus& status);
// Lines it does not know are skipped, so that an older tool reads a newer process.
SProcessStatus ParseStatusText(const std::string& text);
