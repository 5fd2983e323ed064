// The thread that writes queued lines out ("OrvaneWriter"), one loop over every queue it
// serves: while lines wait it passes over them each kWriteOutPeriodMs, writing everything
// out, and in between writes out what fills up, as soon as a queue calls for it; a line that
// comes after a quiet period goes out at once. After a period without lines it sleeps until
// the next one: an idle output costs no wake-up at all. When to wake is CWriterWake's.
#pragma once

#include <vector>

#include <orvane/platform/windows.h>

#include "serverkit/WorkerThread.h"
#include "sinks/WriterWake.h"

class CQueuedOutput;

class CLineWriter : private CWorkerThread {
 public:
  static constexpr DWORD kWriteOutPeriodMs = 50;

  // A period other than kWriteOutPeriodMs is for tests that tell a write-out asked for from
  // the periodic one.
  explicit CLineWriter(DWORD writeOutPeriodMs = kWriteOutPeriodMs);
  // Stops the thread and waits for it without a bound: owners that must not wait for ever
  // stop it first (RequestStop, WaitForEnd).
  ~CLineWriter() override;
  CLineWriter(const CLineWriter&) = delete;
  CLineWriter& operator=(const CLineWriter&) = delete;

  // Before Start: a queue to serve, as many as there are; each is given the wake flag.
  void Serve(CQueuedOutput* output);
  // Starts the thread. False when it could not be started, or after RequestStop; the
  // queues then write each line out on its caller.
  bool Start();
  // In a forked child, which has none of the parent's threads. The child starts no thread
  // of its own (after a fork of a threaded process only async-signal-safe calls are sound),
  // so its lines go out on their callers.
  void ForgetThreadAfterFork();

  // Asks the thread to write every queued line out now rather than at the end of its period
  // (a settings load does); returns at once.
  void WriteOutSoon() { m_wake.WriteOutSoon(); }
  // Asks the thread to write out what is queued and end; an output that takes nothing gives
  // up its rest after a stall period.
  void RequestStop() { m_wake.RequestStop(); }
  // True once the thread has ended (or never ran) within the time given.
  bool WaitForEnd(DWORD milliseconds);

 private:
  unsigned Run() override;
  bool AnyQueued() const;
  bool AnyFillingUp() const;
  bool WriteOutAll(bool partial);

  const DWORD m_periodMs;
  std::vector<CQueuedOutput*> m_outputs;
  CWriterWake m_wake;
};
