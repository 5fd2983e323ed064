#include "sinks/WriterWake.h"

CWriterWake::CWriterWake() : m_event(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

CWriterWake::~CWriterWake() {
  if (m_event != nullptr) CloseHandle(m_event);
}

void CWriterWake::QueueFillingUp() {
  const int state = m_state.load(std::memory_order_relaxed);
  if (state == kPolling || state == kIdle) Wake(state);
}

void CWriterWake::WriteOutSoon() {
  m_writeOutSoon.store(true);
  Signal();
}

void CWriterWake::RequestStop() {
  m_giveUpOnStalls.store(true);
  m_stop.store(true);
  Signal();
}

void CWriterWake::ForgetWriter() {
  m_stop.store(true);
  m_state.store(kAbsent);
}

bool CWriterWake::BeginWriter() {
  if (StopRequested() || m_event == nullptr) return false;
  int absent = kAbsent;
  return m_state.compare_exchange_strong(absent, kWorking);
}

DWORD CWriterWake::MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<DWORD>(left);
}

// Of the callers that find the writer asleep, the one whose exchange succeeds signals.
void CWriterWake::Wake(int asleep) {
  if (m_state.compare_exchange_strong(asleep, kWorking)) Signal();
}

void CWriterWake::Signal() {
  if (m_event != nullptr) SetEvent(m_event);
}

void CWriterWake::Wait(DWORD milliseconds) { WaitForSingleObject(m_event, milliseconds); }
