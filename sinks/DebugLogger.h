// Logger type 4: lines on the debugger output, one OutputDebugStringA call each.
#pragma once

#include "sinks/ApplicationName.h"
#include "sinks/Logger.h"

class CDebugLogger final : public CLogger {
 public:
  explicit CDebugLogger(const CApplicationName& applicationName)
      : m_applicationName(applicationName) {}

  // The whole line, newline included, is cut to this many characters.
  static constexpr unsigned kMaxLine = 255;

  void Write(const char* moduleName, int level, const char* text) override;

 private:
  const CApplicationName& m_applicationName;
};
