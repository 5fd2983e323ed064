// Logger type 1: lines on the standard output of the process, queued and written out in
// batches of whole lines, so that lines of concurrent threads never interleave.
#pragma once

#include "sinks/ApplicationName.h"
#include "sinks/Logger.h"
#include "sinks/OutputBuffer.h"

class CConsoleLogger final : public CLogger {
 public:
  // Lines carry the name's text as it stands when each is written.
  explicit CConsoleLogger(const CApplicationName& applicationName)
      : m_applicationName(applicationName) {}

  void Write(const char* moduleName, int level, const char* text) override;

  // Writes every queued line out now.
  void Flush() { m_buffer.Flush(); }
  // The queue the line writer takes the lines from.
  COutputBuffer& Buffer() { return m_buffer; }

 private:
  const CApplicationName& m_applicationName;
  COutputBuffer m_buffer{ORVANE_STANDARD_OUTPUT};
};
