// Logger type 1: lines on the standard output of the process, queued and written out in
// batches of whole lines, so that lines of concurrent threads never interleave.
#pragma once

#include "sinks/ApplicationName.h"
#include "sinks/BufferedLogger.h"

class CConsoleLogger final : public CBufferedLogger {
 public:
  // Lines carry the name's text as it stands when each is written.
  explicit CConsoleLogger(const CApplicationName& applicationName)
      : CBufferedLogger(ORVANE_STANDARD_OUTPUT), m_applicationName(applicationName) {}

  void Write(const char* moduleName, int level, const char* text) override;

 private:
  const CApplicationName& m_applicationName;
};
