// Logger type 1: lines on the standard output of the process.
#pragma once

#include "sinks/Logger.h"

class CConsoleLogger final : public CLogger {
 public:
  // The line goes out under the stream's lock in one piece (several only when it is long),
  // so lines of concurrent threads never interleave.
  void Write(const char* moduleName, int level, const char* text) override;
};
