// How the logging threads and the line writer wake each other, and when: one flag that tells
// whether a writer runs and how it waits, the one event it waits on, and the rules for when a
// queue calls for it.
//
// A wake-up costs the logging thread that gives it a system call, so a thread wakes the writer
// only when the writer would not come soon enough on its own: when it sleeps with nothing to
// do, or when the queue the thread fills is running out of room. While lines come the writer
// comes by once a period, and at once again after a pass that left a queue filling up, so a
// steady stream rarely makes a thread wake it.
//
// The queues store their change and then read the flag; the writer stores the flag and then
// looks for work. Neither side pays for a full barrier on every line, so each may miss the
// other's latest store for a moment: the writer never waits longer than one period before it
// looks again (SleepUntil). Of the callers that find it asleep, one wakes it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include <orvane/platform/windows.h>

class CWriterWake {
 public:
  typedef std::chrono::steady_clock Clock;

  // When a queue calls for the writer early: a ring three quarters full (the writer comes
  // back at once for one a quarter full), or half the chunks of a buffer sealed and waiting,
  // before the callers run out of chunks.
  static constexpr bool RingCallsWriter(size_t queued, size_t capacity) {
    return queued >= capacity / 4 * 3;
  }
  static constexpr bool ChunksCallWriter(uint32_t waiting, int count) {
    return waiting >= static_cast<uint32_t>(count / 2);
  }
  // When the writer comes back at once after a pass.
  static constexpr bool RingFillingUp(size_t queued, size_t capacity) {
    return queued >= capacity / 4;
  }

  CWriterWake();
  ~CWriterWake();
  CWriterWake(const CWriterWake&) = delete;
  CWriterWake& operator=(const CWriterWake&) = delete;

  // The queues' side. After a line is queued: false when no writer runs to take it (its
  // caller writes it out); a writer that sleeps is woken.
  bool LineQueued() {
    const int state = m_state.load(std::memory_order_relaxed);
    if (__builtin_expect(state == kIdle, 0)) Wake(kIdle);
    return state != kAbsent;
  }
  // The queue is running out of room: a writer that waits is woken.
  void QueueFillingUp();
  bool WriterRuns() const { return m_state.load(std::memory_order_acquire) != kAbsent; }
  // Once the writer is asked to stop: a write that stalls gives up its rest after one stall
  // period, and callers that get no room for as long drop their line.
  bool GivingUpOnStalls() const { return m_giveUpOnStalls.load(); }

  // The owner's side. Asks for a pass at once rather than at the end of the period.
  void WriteOutSoon();
  // Asks the writer to write out what is queued and end; gives up on stalls.
  void RequestStop();
  // In a forked child, which has none of the parent's threads: no writer runs, nor ever will.
  void ForgetWriter();
  bool StopRequested() const { return m_stop.load(); }

  // The writer's side. Whether a thread may start as the writer: false once stopped for
  // good, without an event to wait on, or while one runs or is starting.
  bool BeginWriter();
  // From here on, callers that find no room write the queue out themselves.
  void EndWriter() { m_state.store(kAbsent); }
  // Once, ahead of a pass: whether WriteOutSoon asked for it.
  bool TakeWriteOutSoon() { return m_writeOutSoon.exchange(false); }
  // Sleeps until ready() or a stop, each looked at whenever the writer wakes: a first wait of
  // firstWaitMs, then without a timeout, so that a line whose caller did not see the writer
  // fall asleep is found then. Every line queued meanwhile wakes it.
  template <typename Ready>
  void SleepUntil(DWORD firstWaitMs, Ready ready) {
    m_state.store(kIdle);
    for (DWORD wait = firstWaitMs; !StopRequested() && !ready(); wait = INFINITE) Wait(wait);
    m_state.store(kWorking);
  }
  // Waits until the deadline, a stop, WriteOutSoon, or ready(), looked at whenever a queue
  // filling up wakes the writer.
  template <typename Ready>
  void WaitUntil(Clock::time_point deadline, Ready ready) {
    for (;;) {
      m_state.store(kPolling);
      if (StopRequested() || m_writeOutSoon.load() || ready()) break;
      const DWORD left = MillisecondsUntil(deadline);
      if (left == 0) break;
      Wait(left);
    }
    m_state.store(kWorking);
  }

  static DWORD MillisecondsUntil(Clock::time_point deadline);

 private:
  enum State : int { kAbsent, kWorking, kPolling, kIdle };

  void Wake(int asleep);
  void Signal();
  void Wait(DWORD milliseconds);

  HANDLE m_event;  // auto-reset
  std::atomic<int> m_state{kAbsent};
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_giveUpOnStalls{false};
  std::atomic<bool> m_writeOutSoon{false};
};
