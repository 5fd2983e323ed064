// An output whose callers lay each line out whole and queue it in a chunk buffer, which the
// line writer's thread writes out: the console and the debugger output. What the registry does
// with the output is what it does with the buffer.
#pragma once

#include "sinks/Logger.h"
#include "sinks/OutputBuffer.h"

class CBufferedLogger : public CLogger {
 public:
  CQueuedOutput* Queue() override { return &m_buffer; }
  void Flush() override { m_buffer.Flush(); }
  void WriteOutFromSignal() override { m_buffer.WriteOutFromSignal(); }
  void BeforeFork() override { m_buffer.LockForFork(); }
  void AfterForkInParent() override { m_buffer.UnlockAfterFork(false); }
  void AfterForkInChild() override { m_buffer.UnlockAfterFork(true); }

 protected:
  explicit CBufferedLogger(ORVANE_OUTPUT output) : m_buffer(output) {}
  ~CBufferedLogger() = default;

  COutputBuffer m_buffer;
};
