#include "sinks/OutputBuffer.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

namespace {

typedef std::chrono::steady_clock Clock;

std::atomic<void (*)()> g_stallHandler{nullptr};

void ReportStall() { COutputBuffer::NoteStall(); }
// A fatal signal's write-out waits this long for a lock or for the writer's chunk in flight,
// then goes on without: the thread it waits for may be the one the signal stopped. The whole
// write-out takes at most kSignalBudget.
constexpr auto kSignalWait = std::chrono::milliseconds(200);
constexpr auto kSignalBudget = std::chrono::milliseconds(2000);

void PauseBriefly() { std::this_thread::sleep_for(std::chrono::microseconds(100)); }

DWORD MillisecondsUntil(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

}  // namespace

COutputBuffer::COutputBuffer(ORVANE_OUTPUT output)
    : m_memory(new (std::nothrow) char[kChunkCount * kChunkSize]), m_output(output) {
  for (int i = 0; i < kChunkCount; ++i) {
    m_state[i].store(kFree, std::memory_order_relaxed);
    m_length[i].store(0, std::memory_order_relaxed);
  }
}

COutputBuffer::~COutputBuffer() { Flush(); }

// m_lock held, and still held on return, unless the line goes out through WriteThrough.
char* COutputBuffer::BeginLineSlowly(size_t maxLength, bool* writeThrough) {
  *writeThrough = false;
  std::unique_lock<CSpinLock> lock(m_lock, std::adopt_lock);
  if (Output() == ORVANE_NO_OUTPUT) return lock.release(), nullptr;
  if (maxLength > kChunkSize || !m_memory) {
    // Everything queued goes first, then this line alone, with the lock held throughout so
    // that no later line overtakes it.
    AwaitDelivery(lock);
    m_lineThrough = true;
    SealFillChunk();
    DeliverSealed(m_sealedCount.load(std::memory_order_relaxed));
    *writeThrough = true;
    return lock.release(), nullptr;
  }
  while (!FindRoom(maxLength)) {
    if (!AwaitRoom(lock)) return lock.release(), nullptr;  // stalls given up: dropped
  }
  lock.release();
  return Chunk(m_fill.load(std::memory_order_relaxed)) +
         m_fillLength.load(std::memory_order_relaxed);
}

void COutputBuffer::WriteThrough(const char* data, size_t length) { Deliver(data, length); }

void COutputBuffer::WriteThrough(const ORVANE_OUTPUT_PIECE* pieces, DWORD count) {
  DWORD written = 0;
  if (OrvaneWriteOutputPieces(Output(), pieces, count, kStallMs, &written)) return;
  if (GetLastError() != ERROR_TIMEOUT) return;  // a failed write loses the rest
  // A reader that stalls (a file never does): the rest goes out as chunks do.
  for (DWORD i = 0; i < count; ++i) {
    const DWORD skipped = std::min(written, pieces[i].length);
    written -= skipped;
    if (skipped < pieces[i].length)
      Deliver(static_cast<const char*>(pieces[i].data) + skipped, pieces[i].length - skipped);
  }
}

void COutputBuffer::EndLineSlowly(size_t length) {
  if (m_lineThrough) {
    m_lineThrough = false;
    m_lock.unlock();
    EndDelivery();
    return;
  }
  if (length > 0) {
    m_fillLength.store(m_fillLength.load(std::memory_order_relaxed) + length,
                       std::memory_order_release);
    m_producedBytes.store(m_producedBytes.load(std::memory_order_relaxed) + length,
                          std::memory_order_release);
  }
  const bool wakeWriter = m_wakeWriter;
  m_wakeWriter = false;
  m_lock.unlock();
  if (length == 0) return;
  if (!LineTaken()) {
    WriteOutOnCaller();
  } else if (wakeWriter) {
    m_wake->QueueFillingUp();
  }
}

void COutputBuffer::UnlockLines() {
  const bool wakeWriter = m_wakeWriter;
  m_wakeWriter = false;
  m_lock.unlock();
  if (!LineTaken()) {
    WriteOutOnCaller();
  } else if (wakeWriter) {
    m_wake->QueueFillingUp();
  }
}

void COutputBuffer::NoteStall() {
  if (void (*handler)() = g_stallHandler.load()) handler();
}

bool COutputBuffer::HasQueuedLines() const {
  return m_producedBytes.load() != m_writtenBytes.load();
}

bool COutputBuffer::IsFillingUp() const { return m_sealedCount.load() != m_takenCount.load(); }

// Nobody comes by to write the line out: its caller does, now.
void COutputBuffer::WriteOutOnCaller() {
  std::unique_lock<CSpinLock> lock(m_lock);
  DeliverAll(lock);
}

// m_lock held. True when the fill chunk has room for length bytes, sealing a full one and
// taking a free one as needed.
bool COutputBuffer::FindRoom(size_t length) {
  const int fill = m_fill.load(std::memory_order_relaxed);
  if (fill >= 0 && m_fillLength.load(std::memory_order_relaxed) + length <= kChunkSize) return true;
  if (fill >= 0) {
    SealFillChunk();
    const uint32_t waiting = m_sealedCount.load(std::memory_order_relaxed) - m_takenCount.load();
    if (CWriterWake::ChunksCallWriter(waiting, kChunkCount)) m_wakeWriter = true;
  }
  const int taken = TakeFreeChunk();
  m_fill.store(taken, std::memory_order_release);
  return taken >= 0;
}

// The lowest free chunk, so that a quiet output keeps touching the same memory.
int COutputBuffer::TakeFreeChunk() {
  for (int i = 0; i < kChunkCount; ++i) {
    if (m_state[i].load(std::memory_order_acquire) == kFree) {
      m_state[i].store(kFilling, std::memory_order_relaxed);
      m_fillLength.store(0, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

// m_lock held.
void COutputBuffer::SealFillChunk() {
  const int fill = m_fill.load(std::memory_order_relaxed);
  const size_t length = m_fillLength.load(std::memory_order_relaxed);
  if (fill < 0 || length == 0) return;
  m_length[fill].store(length, std::memory_order_relaxed);
  m_state[fill].store(kSealed, std::memory_order_release);
  const uint32_t count = m_sealedCount.load(std::memory_order_relaxed);
  m_sealed[count % kChunkCount] = fill;
  m_sealedCount.store(count + 1, std::memory_order_release);
  m_fill.store(-1, std::memory_order_release);
  m_fillLength.store(0, std::memory_order_release);
}

bool COutputBuffer::AnyChunkFree() const {
  for (const auto& state : m_state)
    if (state.load() == kFree) return true;
  return false;
}

// m_lock held, and held again on return; every chunk is sealed or being written. With a
// running writer the caller waits for one to be freed; without one it writes the queue out
// itself. False when the wait stalled and stalls are given up (a stop, process exit): the
// line is then dropped rather than wait on a reader that takes nothing.
bool COutputBuffer::AwaitRoom(std::unique_lock<CSpinLock>& lock) {
  if (m_wake == nullptr || !m_wake->WriterRuns() || m_movedInto) {
    DeliverAll(lock);
    return true;
  }
  lock.unlock();
  m_wake->QueueFillingUp();
  bool freed;
  m_spaceWaiters.fetch_add(1);
  {
    std::unique_lock<std::mutex> space(m_spaceMutex);
    freed = m_spaceFreed.wait_for(space, std::chrono::milliseconds(kStallMs),
                                  [this] { return AnyChunkFree(); });
  }
  m_spaceWaiters.fetch_sub(1);
  if (!freed) ReportStall();
  lock.lock();
  return freed || !GivingUpOnStalls();
}

bool COutputBuffer::ClaimDelivery() {
  bool delivering = false;
  return m_delivering.compare_exchange_strong(delivering, true);
}

// m_lock held; claims the delivery, waiting with the lock released while another thread
// writes out.
void COutputBuffer::AwaitDelivery(std::unique_lock<CSpinLock>& lock) {
  while (!ClaimDelivery()) {
    lock.unlock();
    m_spaceWaiters.fetch_add(1);
    {
      std::unique_lock<std::mutex> space(m_spaceMutex);
      m_spaceFreed.wait(space, [this] { return !m_delivering.load(); });
    }
    m_spaceWaiters.fetch_sub(1);
    lock.lock();
  }
}

void COutputBuffer::EndDelivery() {
  m_delivering.store(false);
  NotifySpace();
}

// The delivery claimed: writes the sealed chunks out, oldest first, up to the upTo-th sealed.
// The logging threads' lock is not needed: they never touch a sealed chunk.
void COutputBuffer::DeliverSealed(uint32_t upTo) {
  for (uint32_t taken = m_takenCount.load(std::memory_order_relaxed); taken != upTo; ++taken) {
    const int chunk = m_sealed[taken % kChunkCount];
    const size_t length = m_length[chunk].load(std::memory_order_relaxed);
    m_takenCount.store(taken + 1);
    // A fatal signal's write-out may have taken the chunk: it writes it, and nothing after.
    int sealed = kSealed;
    if (!m_state[chunk].compare_exchange_strong(sealed, kWriting)) return;
    Deliver(Chunk(chunk), length);
    m_writtenBytes.store(m_writtenBytes.load(std::memory_order_relaxed) + length);
    m_state[chunk].store(kFree);
    NotifySpace();
  }
}

// m_lock held, and held again on return; writes out every queued line after any write-out
// under way.
void COutputBuffer::DeliverAll(std::unique_lock<CSpinLock>& lock) {
  AwaitDelivery(lock);
  SealFillChunk();
  const uint32_t upTo = m_sealedCount.load(std::memory_order_relaxed);
  lock.unlock();
  DeliverSealed(upTo);
  EndDelivery();
  lock.lock();
}

// A failed write loses the rest, as the output's reader would see it. The writes are timed,
// so that the signals that end a process are held off during each (see OrvaneWriteOutput),
// and a reader that takes nothing for a stall period is noticed. Once stalls are given up,
// an output that has stalled gets no second wait: what it takes at once goes out.
void COutputBuffer::Deliver(const char* data, size_t length) {
  bool reported = false;
  while (length > 0) {
    const bool givingUp = GivingUpOnStalls();
    const DWORD slice = givingUp && m_stalled.load() ? 0 : kStallMs;
    DWORD written = 0;
    if (OrvaneWriteOutput(Output(), data, static_cast<DWORD>(length), slice, &written)) return;
    if (GetLastError() != ERROR_TIMEOUT) return;
    data += written;
    length -= written;
    m_stalled.store(true);
    if (!reported) {
      reported = true;
      ReportStall();
    }
    if (givingUp || GivingUpOnStalls()) return;
  }
}

void COutputBuffer::SetStallHandler(void (*handler)()) { g_stallHandler.store(handler); }

void COutputBuffer::NotifySpace() {
  if (m_spaceWaiters.load() == 0) return;
  std::lock_guard<std::mutex> space(m_spaceMutex);
  m_spaceFreed.notify_all();
}

ORVANE_OUTPUT COutputBuffer::ReplaceOutput(ORVANE_OUTPUT (*open)(void*), void* context) {
  std::unique_lock<CSpinLock> lock(m_lock);
  AwaitDelivery(lock);
  // The lock is kept through the write-out: no line can reach the old file late.
  SealFillChunk();
  DeliverSealed(m_sealedCount.load(std::memory_order_relaxed));
  const ORVANE_OUTPUT previous = m_output.exchange(ORVANE_NO_OUTPUT);
  m_output.store(open(context));
  lock.unlock();
  EndDelivery();
  return previous;
}

ORVANE_OUTPUT COutputBuffer::SwapOutput(ORVANE_OUTPUT output) {
  std::unique_lock<CSpinLock> lock(m_lock);
  // A chunk in flight ends in the old one; every later one goes to the new one.
  AwaitDelivery(lock);
  const ORVANE_OUTPUT previous = m_output.exchange(output);
  lock.unlock();
  EndDelivery();
  return previous;
}

void COutputBuffer::Flush() {
  std::unique_lock<CSpinLock> lock(m_lock);
  if (!HasQueuedLines() && !m_delivering.load()) return;
  DeliverAll(lock);
}

bool COutputBuffer::WriteOut(bool partial) {
  if (!HasQueuedLines() || (!partial && !IsFillingUp())) return false;
  if (partial && m_beforeWriteOut != nullptr) m_beforeWriteOut(m_beforeWriteOutContext);
  if (!ClaimDelivery()) return false;
  uint32_t upTo;
  if (partial) {
    std::lock_guard<CSpinLock> lock(m_lock);
    SealFillChunk();
    upTo = m_sealedCount.load(std::memory_order_relaxed);
  } else {
    upTo = m_sealedCount.load();
  }
  DeliverSealed(upTo);
  EndDelivery();
  return true;
}

// Waits, within the deadline and kSignalWait, while another thread writes the chunk out.
void COutputBuffer::AwaitWritten(int chunk, std::chrono::steady_clock::time_point deadline) const {
  const Clock::time_point until = std::min(deadline, Clock::now() + kSignalWait);
  while (m_state[chunk].load() == kWriting && Clock::now() < until) PauseBriefly();
}

void COutputBuffer::WriteOutFromSignal() {
  if (!m_memory) return;
  const Clock::time_point deadline = Clock::now() + kSignalBudget;
  const Clock::time_point lockDeadline = Clock::now() + kSignalWait;
  // Taken, the lock is never given back: no line may change the chunks any more.
  while (!m_lock.try_lock() && Clock::now() < lockDeadline) PauseBriefly();
  const ORVANE_OUTPUT output = Output();
  if (output == ORVANE_NO_OUTPUT) return;
  // The chunk the writer has in hand goes first, then the sealed ones, oldest first.
  const uint32_t sealed = m_sealedCount.load();
  uint32_t taken = m_takenCount.load();
  if (taken > 0) AwaitWritten(m_sealed[(taken - 1) % kChunkCount], deadline);
  for (; taken != sealed; ++taken) {
    const int chunk = m_sealed[taken % kChunkCount];
    int expected = kSealed;
    if (!m_state[chunk].compare_exchange_strong(expected, kWriting)) {
      AwaitWritten(chunk, deadline);  // the writer took it meanwhile
      continue;
    }
    OrvaneWriteOutput(output, Chunk(chunk), static_cast<DWORD>(m_length[chunk].load()),
                      MillisecondsUntil(deadline), nullptr);
  }
  // The chunk being filled: its published length covers whole lines only, so a line that the
  // interrupted thread was copying is left out.
  const int fill = m_fill.load();
  const size_t length = fill >= 0 ? m_fillLength.load() : 0;
  if (length > 0)
    OrvaneWriteOutput(output, Chunk(fill), static_cast<DWORD>(length), MillisecondsUntil(deadline),
                      nullptr);
}

void COutputBuffer::LockForFork() {
  m_lock.lock();
  m_spaceMutex.lock();
}

void COutputBuffer::UnlockAfterFork(bool inChild) {
  if (inChild) {
    new (&m_spaceFreed) std::condition_variable();  // the parent's waiters are not here
    m_spaceWaiters.store(0);
    m_delivering.store(false);
    for (auto& state : m_state) state.store(kFree);
    m_fill.store(-1);
    m_fillLength.store(0);
    m_producedBytes.store(0);
    m_writtenBytes.store(0);
    m_sealedCount.store(0);
    m_takenCount.store(0);
    // m_lineNumber stays: the child's lines go on with the parent's numbering.
  }
  m_spaceMutex.unlock();
  m_lock.unlock();
}
