#include "sinks/LineWriter.h"

#include <chrono>

#include "sinks/QueuedOutput.h"

namespace {

typedef CWriterWake::Clock Clock;

const char kThreadName[] = "OrvaneWriter";

}  // namespace

CLineWriter::CLineWriter(DWORD writeOutPeriodMs)
    : CWorkerThread(kThreadName), m_periodMs(writeOutPeriodMs) {}

CLineWriter::~CLineWriter() {
  RequestStop();
  WaitForEnd(INFINITE);
}

void CLineWriter::Serve(CQueuedOutput* output) {
  m_outputs.push_back(output);
  output->ServedBy(&m_wake);
}

bool CLineWriter::Start() {
  if (m_wake.StopRequested()) return false;  // stopped for good: a last load must not start it
  if (!m_wake.BeginWriter()) return m_wake.WriterRuns();  // running, or starting
  if (SUCCEEDED(StartThread(nullptr, 0, 0))) return true;
  m_wake.EndWriter();
  return false;
}

void CLineWriter::ForgetThreadAfterFork() {
  m_wake.ForgetWriter();
  CWorkerThread::ForgetThreadAfterFork();
}

bool CLineWriter::WaitForEnd(DWORD milliseconds) {
  return WaitForThreadEnd(milliseconds) != WAIT_TIMEOUT;
}

bool CLineWriter::AnyQueued() const {
  for (const CQueuedOutput* output : m_outputs)
    if (output->HasQueuedLines()) return true;
  return false;
}

bool CLineWriter::AnyFillingUp() const {
  for (const CQueuedOutput* output : m_outputs)
    if (output->IsFillingUp()) return true;
  return false;
}

bool CLineWriter::WriteOutAll(bool partial) {
  bool wrote = false;
  for (CQueuedOutput* output : m_outputs) wrote = output->WriteOut(partial) || wrote;
  return wrote;
}

// Every line is written out at most one period after it was queued. While lines come, the
// thread passes once a period (and when a queue fills up); a line after a quiet period wakes
// it and goes out at once; after a period with nothing to write it sleeps for good.
unsigned CLineWriter::Run() {
  const Clock::duration period = std::chrono::milliseconds(m_periodMs);
  Clock::time_point due = Clock::now();
  Clock::time_point lastLines = due - period;
  bool wakeForFillingUp = true;
  // After callers had to wake this thread for queues filling up, it comes by more often for
  // a while, so that a steady fast stream fills no queue before it comes, and costs the
  // callers no wake-ups.
  const Clock::duration busyPeriod = period / 5;
  Clock::time_point busyUntil = due;
  while (!m_wake.StopRequested()) {
    if (!AnyQueued() && Clock::now() - lastLines >= period) {
      m_wake.SleepUntil(m_periodMs, [this] { return AnyQueued(); });
      due = Clock::now();
      continue;
    }
    m_wake.WaitUntil(due, [&] { return wakeForFillingUp && AnyFillingUp(); });
    const bool periodic = m_wake.TakeWriteOutSoon() || Clock::now() >= due;
    const bool wrote = WriteOutAll(periodic);
    // Full chunks that another thread is writing out would wake this one over and over.
    wakeForFillingUp = wrote || periodic;
    if (wrote) lastLines = Clock::now();
    if (wrote && !periodic) busyUntil = lastLines + std::chrono::seconds(1);
    if (periodic) due = Clock::now() + (Clock::now() < busyUntil ? busyPeriod : period);
  }
  WriteOutAll(true);
  m_wake.EndWriter();
  return 0;
}
