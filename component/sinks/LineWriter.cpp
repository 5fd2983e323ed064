#include "sinks/LineWriter.h"

#include <chrono>

#include "sinks/OutputBuffer.h"

namespace {

typedef std::chrono::steady_clock Clock;

const char kThreadName[] = "OrvaneWriter";

DWORD MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<DWORD>(left);
}

}  // namespace

CLineWriter::CLineWriter(DWORD writeOutPeriodMs)
    : CWorkerThread(kThreadName), m_periodMs(writeOutPeriodMs) {}

CLineWriter::~CLineWriter() {
  RequestStop();
  WaitForEnd(INFINITE);
  if (m_wake != nullptr) CloseHandle(m_wake);
}

void CLineWriter::Serve(COutputBuffer* buffer) {
  if (m_bufferCount == kMaxBuffers) return;
  m_buffers[m_bufferCount++] = buffer;
  buffer->SetWriter(this);
}

bool CLineWriter::Start() {
  if (m_stop.load()) return false;  // stopped for good: a last load must not start it again
  int absent = kAbsent;
  if (!m_state.compare_exchange_strong(absent, kWorking)) return true;  // running, or starting
  if (m_wake == nullptr) m_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (m_wake != nullptr && SUCCEEDED(StartThread(nullptr, 0, 0))) return true;
  m_state.store(kAbsent);
  return false;
}

void CLineWriter::ForgetThreadAfterFork() {
  m_stop.store(true);
  m_state.store(kAbsent);
  CWorkerThread::ForgetThreadAfterFork();
}

// The buffers store their change and then read the writer's state; the writer stores its
// state and then looks for work. Neither side pays for a full barrier on every line, so each
// may miss the other's latest store for a moment: the writer never waits longer than one
// period before it looks again (see SleepUntilLine). Of the callers that find it asleep, one
// wakes it.
void CLineWriter::ChunksWaiting() {
  const int state = m_state.load(std::memory_order_relaxed);
  if (state == kPolling || state == kIdle) Wake(state);
}

void CLineWriter::WriteOutSoon() {
  m_writeOutSoon.store(true);
  Signal();
}

void CLineWriter::Wake(int asleep) {
  if (m_state.compare_exchange_strong(asleep, kWorking)) Signal();
}

void CLineWriter::Signal() {
  if (m_wake != nullptr) SetEvent(m_wake);
}

void CLineWriter::RequestStop() {
  for (int i = 0; i < m_bufferCount; ++i) m_buffers[i]->GiveUpOnStalls();
  m_stop.store(true);
  Signal();
}

bool CLineWriter::WaitForEnd(DWORD milliseconds) {
  return WaitForThreadEnd(milliseconds) != WAIT_TIMEOUT;
}

unsigned CLineWriter::Run() {
  WriteUntilStopped();
  // From here on, callers that find no room write the queue out themselves.
  m_state.store(kAbsent);
  return 0;
}

bool CLineWriter::AnyQueued() const {
  for (int i = 0; i < m_bufferCount; ++i)
    if (m_buffers[i]->HasQueuedLines()) return true;
  return false;
}

bool CLineWriter::AnyFullChunks() const {
  for (int i = 0; i < m_bufferCount; ++i)
    if (m_buffers[i]->HasFullChunks()) return true;
  return false;
}

bool CLineWriter::WriteOutAll(bool partial) {
  bool wrote = false;
  for (int i = 0; i < m_bufferCount; ++i) wrote = m_buffers[i]->WriteOut(partial) || wrote;
  return wrote;
}

// One more period before the wait without a timeout: a line whose caller did not see the
// writer fall asleep is found then.
void CLineWriter::SleepUntilLine() {
  m_state.store(kIdle);
  for (DWORD wait = m_periodMs; !m_stop.load() && !AnyQueued(); wait = INFINITE)
    WaitForSingleObject(m_wake, wait);
  m_state.store(kWorking);
}

void CLineWriter::WaitUntilDue(DWORD milliseconds, bool wakeForFullChunks) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    m_state.store(kPolling);
    if (m_stop.load() || m_writeOutSoon.load() || (wakeForFullChunks && AnyFullChunks())) break;
    const DWORD left = MillisecondsUntil(deadline);
    if (left == 0) break;
    WaitForSingleObject(m_wake, left);
  }
  m_state.store(kWorking);
}

// Every line is written out at most one period after it was queued. While lines come, the
// thread wakes once a period (and when half a buffer is full); a line after a quiet period
// wakes it and goes out at once; after a period with nothing to write it sleeps for good.
void CLineWriter::WriteUntilStopped() {
  const Clock::duration period = std::chrono::milliseconds(m_periodMs);
  Clock::time_point due = Clock::now();
  Clock::time_point lastLines = due - period;
  bool wakeForFullChunks = true;
  // After callers had to wake this thread for full chunks, it comes by more often for a
  // while, so that a steady fast stream fills no chunk before it comes, and costs the
  // callers no wake-ups.
  const Clock::duration busyPeriod = period / 5;
  Clock::time_point busyUntil = due;
  while (!m_stop.load()) {
    if (!AnyQueued() && Clock::now() - lastLines >= period) {
      SleepUntilLine();
      due = Clock::now();
      continue;
    }
    WaitUntilDue(MillisecondsUntil(due), wakeForFullChunks);
    const bool periodic = m_writeOutSoon.exchange(false) || Clock::now() >= due;
    const bool wrote = WriteOutAll(periodic);
    // Full chunks that another thread is writing out would wake this one over and over.
    wakeForFullChunks = wrote || periodic;
    if (wrote) lastLines = Clock::now();
    if (wrote && !periodic) busyUntil = lastLines + std::chrono::seconds(1);
    if (periodic) due = Clock::now() + (Clock::now() < busyUntil ? busyPeriod : period);
  }
  WriteOutAll(true);
}
