// Logger type 4: lines on the debugger output (standard error), queued and written out in
// batches of whole lines.
#pragma once

#include "sinks/ApplicationName.h"
#include "sinks/Logger.h"
#include "sinks/OutputBuffer.h"

class CDebugLogger final : public CLogger {
 public:
  explicit CDebugLogger(const CApplicationName& applicationName)
      : m_applicationName(applicationName) {}

  // The whole line, newline included, is cut to this many characters.
  static constexpr unsigned kMaxLine = 255;

  void Write(const char* moduleName, int level, const char* text) override;

  // Writes every queued line out now.
  void Flush() { m_buffer.Flush(); }
  // The queue the line writer takes the lines from.
  COutputBuffer& Buffer() { return m_buffer; }

 private:
  const CApplicationName& m_applicationName;
  COutputBuffer m_buffer{ORVANE_STANDARD_ERROR};
};
