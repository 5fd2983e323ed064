// Lines queued for one output descriptor and handed to it in order, off the logging threads,
// by the line writer's thread. The buffer knows the writer only by its wake flag.
//
// The buffer is kChunkCount chunks. A line is copied into the chunk being filled under a
// spinning lock that only the logging threads take; a full chunk is sealed and queued, and
// queued chunks go out oldest first, one write each, by one thread at a time, which takes
// them without that lock. So the thread that writes out never spins against the callers,
// and only it makes system calls; callers wait only when every chunk is full or being
// written.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include <orvane/platform/output.h>

#include "sinks/QueuedOutput.h"
#include "sinks/SpinLock.h"
#include "sinks/WriterWake.h"

class COutputBuffer final : public CQueuedOutput {
 public:
  static constexpr size_t kChunkSize = size_t{256} * 1024;
  static constexpr int kChunkCount = 4;
  // A write that makes no progress, or a wait for room that gets none, for this long counts
  // as stalled.
  static constexpr DWORD kStallMs = 1000;

  explicit COutputBuffer(ORVANE_OUTPUT output);
  // Writes out what is queued (the owner has stopped the writer).
  ~COutputBuffer();
  COutputBuffer(const COutputBuffer&) = delete;
  COutputBuffer& operator=(const COutputBuffer&) = delete;

  // One line, between BeginLine and EndLine, with the buffer locked, so that numbers taken
  // in between follow the order of the lines. BeginLine returns where to lay out up to
  // maxLength bytes, waiting for room when every chunk is full. It returns null when there
  // is no output (lay out nothing), or, with *writeThrough set, when the line is longer than
  // a chunk: every earlier line has then gone out, and this one goes out through
  // WriteThrough, in pieces, before any later line. EndLine takes the length laid out.
  char* BeginLine(size_t maxLength, bool* writeThrough) {
    m_lock.lock();
    return BeginLockedLine(maxLength, writeThrough);
  }
  // For a thread that queues several lines under one lock (rings moving their lines in):
  // LockLines, then BeginLockedLine and EndLockedLine for each line, then UnlockLines. Only
  // for lines that fit a chunk, which never go out through WriteThrough.
  void LockLines() { m_lock.lock(); }
  bool HasChunks() const { return m_memory != nullptr; }
  char* BeginLockedLine(size_t maxLength, bool* writeThrough) {
    // Taken by nearly every line, so inline and without a branch it need not take.
    const size_t filled = m_fillLength.load(std::memory_order_relaxed);
    const int fill = m_fill.load(std::memory_order_relaxed);
    if (__builtin_expect(
            fill >= 0 && maxLength <= kChunkSize - filled && Output() != ORVANE_NO_OUTPUT, 1)) {
      *writeThrough = false;
      return Chunk(fill) + filled;
    }
    return BeginLineSlowly(maxLength, writeThrough);
  }
  void WriteThrough(const char* data, size_t length);
  // A line in a few pieces, in one write where the output takes it (a file): so several
  // processes appending to one file never interleave inside a line.
  void WriteThrough(const ORVANE_OUTPUT_PIECE* pieces, DWORD count);
  void EndLine(size_t length) {
    if (__builtin_expect(length == 0 || m_lineThrough || m_wakeWriter, 0))
      return EndLineSlowly(length);
    EndLockedLine(length);
    m_lock.unlock();
    if (!LineTaken()) WriteOutOnCaller();
  }
  void EndLockedLine(size_t length) {
    // Published after the bytes, so that a reader of the length sees whole lines.
    m_fillLength.store(m_fillLength.load(std::memory_order_relaxed) + length,
                       std::memory_order_release);
    m_producedBytes.store(m_producedBytes.load(std::memory_order_relaxed) + length,
                          std::memory_order_release);
  }
  void UnlockLines();
  // Between BeginLine and EndLine: 0 for the first line that takes one, then 1, 2, ...
  // (wrapping). It lives beside the lock, which every line takes anyway.
  uint32_t TakeLineNumber() { return m_lineNumber++; }

  // The descriptor lines go to. A change first writes out every queued line to the old one,
  // which is returned for the caller to close; then open makes the new one. No line is
  // queued in between, so none is lost or lands in the other file.
  ORVANE_OUTPUT Output() const { return m_output.load(std::memory_order_acquire); }
  ORVANE_OUTPUT ReplaceOutput(ORVANE_OUTPUT (*open)(void* context), void* context);
  // The same descriptor under another number (the file reopened by name): the lines queued
  // go to the new one. Returns the old one, for the caller to close.
  ORVANE_OUTPUT SwapOutput(ORVANE_OUTPUT output);

  // The writer's side. The writer that takes the chunks, by its wake flag. Without one, or
  // while its thread is not running (it could not start, has stopped, or the process is a
  // forked child), each line is written out by its caller. Once the writer is stopping, a
  // stalled write gives up its rest after one stall period instead of waiting for the reader.
  void ServedBy(CWriterWake* wake) override { m_wake = wake; }
  bool HasQueuedLines() const override;
  // A chunk is full.
  bool IsFillingUp() const override;
  bool WriteOut(bool partial) override;
  // Called by the writer before each periodic pass, off the logging path: the file output
  // checks there that its path still names the open file.
  void SetBeforeWriteOut(void (*hook)(void* context), void* context) {
    m_beforeWriteOut = hook;
    m_beforeWriteOutContext = context;
  }
  // Lines reach this buffer only as moves (the rings in front of it) by whoever writes out:
  // a mover that finds every chunk full writes them out itself rather than wait for the
  // writer, which may be the one moving.
  void SetMovedInto() { m_movedInto = true; }

  // Every line queued so far, written out on the calling thread, after any write-out under
  // way.
  void Flush();

  // Reports a stall to the stall handler (see SetStallHandler).
  static void NoteStall();
  // Called, on the stalled thread, whenever a write or a wait for room stalls (the registry
  // pins its module then).
  static void SetStallHandler(void (*handler)());

  // For a fatal signal: writes out, with async-signal-safe calls only and within a bounded
  // time, every whole line queued, without waiting long for a lock that the interrupted
  // thread may hold. Afterwards the buffer takes no more lines.
  void WriteOutFromSignal();

  // Around fork: held with nothing queued, so that the child inherits neither a held lock
  // nor the parent's lines, which the parent writes itself.
  void LockForFork();
  void UnlockAfterFork(bool inChild);

 private:
  enum ChunkState : int { kFree, kFilling, kSealed, kWriting };

  char* Chunk(int index) const { return m_memory.get() + static_cast<size_t>(index) * kChunkSize; }
  char* BeginLineSlowly(size_t maxLength, bool* writeThrough);
  void EndLineSlowly(size_t length);
  // After a line is queued: whether a writer will take it (and is woken if it sleeps).
  bool LineTaken() { return m_wake != nullptr && m_wake->LineQueued(); }
  bool GivingUpOnStalls() const { return m_wake != nullptr && m_wake->GivingUpOnStalls(); }
  void WriteOutOnCaller();
  bool FindRoom(size_t length);
  int TakeFreeChunk();
  void SealFillChunk();
  bool AnyChunkFree() const;
  bool AwaitRoom(std::unique_lock<CSpinLock>& lock);
  bool ClaimDelivery();
  void AwaitDelivery(std::unique_lock<CSpinLock>& lock);
  void EndDelivery();
  void DeliverSealed(uint32_t upTo);
  void DeliverAll(std::unique_lock<CSpinLock>& lock);
  void Deliver(const char* data, size_t length);
  void NotifySpace();
  void AwaitWritten(int chunk, std::chrono::steady_clock::time_point deadline) const;

  // Read by every line, changed only at set-up and when the file changes.
  const std::unique_ptr<char[]> m_memory;  // kChunkCount chunks; null if they could not be had
  std::atomic<ORVANE_OUTPUT> m_output;
  CWriterWake* m_wake = nullptr;
  bool m_movedInto = false;
  void (*m_beforeWriteOut)(void*) = nullptr;
  void* m_beforeWriteOutContext = nullptr;

  // The logging threads' side, under m_lock.
  alignas(64) CSpinLock m_lock;
  std::atomic<int> m_fill{-1};          // the chunk being filled, -1 none
  std::atomic<size_t> m_fillLength{0};  // whole lines in m_fill
  std::atomic<uint64_t> m_producedBytes{0};
  // Chunks sealed so far; the ring m_sealed holds their indexes in that order.
  std::atomic<uint32_t> m_sealedCount{0};
  uint32_t m_lineNumber = 0;
  bool m_lineThrough = false;  // the locked line goes out through WriteThrough
  bool m_wakeWriter = false;   // chunks are full: wake the writer once unlocked

  // The chunks, sealed and written in turn.
  alignas(64) std::atomic<int> m_state[kChunkCount];
  std::atomic<size_t> m_length[kChunkCount];
  int m_sealed[kChunkCount] = {};

  // The side of the one thread that writes out (m_delivering claimed).
  alignas(64) std::atomic<bool> m_delivering{false};
  std::atomic<uint32_t> m_takenCount{0};  // sealed chunks taken for writing so far
  std::atomic<uint64_t> m_writtenBytes{0};

  std::atomic<bool> m_stalled{false};  // a write has stalled on this output

  // Callers waiting for a free chunk or for a write-out under way to end.
  alignas(64) std::mutex m_spaceMutex;
  std::condition_variable m_spaceFreed;
  std::atomic<int> m_spaceWaiters{0};
};
