// Logger type 1: lines on the standard output of the process.
#pragma once

#include "sinks/ApplicationName.h"
#include "sinks/Logger.h"

class CConsoleLogger final : public CLogger {
 public:
  // Lines carry the name's text as it stands when each is written.
  explicit CConsoleLogger(const CApplicationName& applicationName)
      : m_applicationName(applicationName) {}

  // The line goes out under the stream's lock in one piece (several only when it is long),
  // so lines of concurrent threads never interleave.
  void Write(const char* moduleName, int level, const char* text) override;

 private:
  const CApplicationName& m_applicationName;
};
