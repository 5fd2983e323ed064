// The thread that writes queued lines out ("OrvaneWriter"). While lines wait it writes every
// buffer out each kWriteOutPeriodMs, and the full chunks at once when half a buffer is full;
// a line that comes after a quiet period goes out at once. After a period without lines it
// sleeps until the next one: an idle output costs no wake-up at all.
#pragma once

#include <atomic>

#include <orvane/platform/windows.h>

#include "serverkit/WorkerThread.h"

class COutputBuffer;

class CLineWriter : private CWorkerThread {
 public:
  static constexpr DWORD kWriteOutPeriodMs = 50;
  static constexpr int kMaxBuffers = 3;

  // A period other than kWriteOutPeriodMs is for tests that tell a write-out asked for from
  // the periodic one.
  explicit CLineWriter(DWORD writeOutPeriodMs = kWriteOutPeriodMs);
  // Stops the thread and waits for it without a bound: owners that must not wait for ever
  // stop it first (RequestStop, WaitForEnd).
  ~CLineWriter() override;
  CLineWriter(const CLineWriter&) = delete;
  CLineWriter& operator=(const CLineWriter&) = delete;

  // Before Start: the buffers it serves, each also told of this writer.
  void Serve(COutputBuffer* buffer);
  // Starts the thread. False when it could not be started, or after RequestStop; the
  // buffers then write each line out on its caller.
  bool Start();
  // Whether a thread runs that writes the chunks out.
  bool IsRunning() const { return m_state.load(std::memory_order_acquire) != kAbsent; }
  // In a forked child, which has none of the parent's threads. The child starts no thread
  // of its own (after a fork of a threaded process only async-signal-safe calls are sound),
  // so its lines go out on their callers.
  void ForgetThreadAfterFork();

  // From the buffers, after a line is queued: false when no thread runs to take it; a writer
  // that sleeps is woken.
  bool TakeLine() {
    const int state = m_state.load(std::memory_order_relaxed);
    if (__builtin_expect(state == kIdle, 0)) Wake(kIdle);
    return state != kAbsent;
  }
  // From the buffers: chunks are full.
  void ChunksWaiting();
  // Asks the thread to write every queued line out now rather than at the end of its period
  // (a settings load does); returns at once.
  void WriteOutSoon();

  // Asks the thread to write out what is queued and end; an output that takes nothing gives
  // up its rest after a stall period.
  void RequestStop();
  // True once the thread has ended (or never ran) within the time given.
  bool WaitForEnd(DWORD milliseconds);

 private:
  enum State : int { kAbsent, kWorking, kPolling, kIdle };

  unsigned Run() override;
  void WriteUntilStopped();
  bool AnyQueued() const;
  bool AnyFullChunks() const;
  bool WriteOutAll(bool partial);
  void SleepUntilLine();
  void WaitUntilDue(DWORD milliseconds, bool wakeForFullChunks);
  void Wake(int asleep);
  void Signal();

  const DWORD m_periodMs;
  COutputBuffer* m_buffers[kMaxBuffers] = {};
  int m_bufferCount = 0;
  HANDLE m_wake = nullptr;  // auto-reset
  std::atomic<int> m_state{kAbsent};
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_writeOutSoon{false};
};
