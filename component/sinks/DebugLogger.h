// Logger type 4: lines on the debugger output (standard error), queued and written out in
// batches of whole lines.
#pragma once

#include "sinks/ApplicationName.h"
#include "sinks/BufferedLogger.h"

class CDebugLogger final : public CBufferedLogger {
 public:
  explicit CDebugLogger(const CApplicationName& applicationName)
      : CBufferedLogger(ORVANE_STANDARD_ERROR), m_applicationName(applicationName) {}

  // The whole line, newline included, is cut to this many characters.
  static constexpr unsigned kMaxLine = 255;

  void Write(const char* moduleName, int level, const char* text) override;

 private:
  const CApplicationName& m_applicationName;
};
