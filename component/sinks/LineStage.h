// Where the file output's logging threads leave their lines: one shard per thread (as long
// as there are shards enough), so that the threads share no lock and no counter, and no line
// moves a cache line from core to core. Whoever writes out (the line writer, or a thread that
// flushes) moves the staged lines into the output's buffer in the order of their stamps,
// numbering them there, and writes the buffer out: the stage and its buffer are the queue
// that the writer serves.
//
// The order is exact: a shard is stamped under its own lock, and a move visits each shard
// under that lock after reading the clock, so any line staged later carries a later stamp
// than every line the move takes. A line staged after another returned comes after it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "sinks/LineShard.h"
#include "sinks/OutputBuffer.h"
#include "sinks/QueuedOutput.h"
#include "sinks/SpinLock.h"

class CWriterWake;

class CLineStage final : public CQueuedOutput {
 public:
  static constexpr int kShards = 8;

  // Lays out one staged line in its buffer: called with the buffer's lines locked, in stamp
  // order; it must not unlock.
  typedef void (*Place)(void* context, const CLineShard::Record& record);

  CLineStage(COutputBuffer& buffer, Place place, void* context);
  CLineStage(const CLineStage&) = delete;
  CLineStage& operator=(const CLineStage&) = delete;

  // A logging thread's line of length bytes (at most CLineShard::kMaxLine), laid out by
  // layOut(char* into) in the thread's shard, waiting for room while the shard is full.
  // False when the line was not taken: the shard has no memory, or no room came in a stall
  // period after stalls were given up (the line is dropped).
  template <typename LayOut>
  bool Stage(size_t length, LayOut&& layOut) {
    CLineShard& shard = m_shards[ShardOfThisThread()];
    shard.Lock();
    char* into = shard.Reserve(length);
    while (into == nullptr) {
      shard.Unlock();
      if (!AwaitRoom(shard)) return false;
      shard.Lock();
      into = shard.Reserve(length);
    }
    layOut(into);
    shard.Commit(Stamp(), length);
    const size_t queued = shard.Queued();
    shard.Unlock();
    AfterStaging(queued);
    return true;
  }

  // The writer's side: the staged lines and the buffer's. A pass moves the staged lines in,
  // then writes the buffer out.
  void ServedBy(CWriterWake* wake) override;
  bool HasQueuedLines() const override;
  bool IsFillingUp() const override;
  bool WriteOut(bool partial) override;
  // Every line staged or queued so far, written out on the calling thread.
  void Flush();

  // Holds the stage against moves and staging while the caller places a line in the buffer
  // itself (one too long for a shard): every line staged before comes first.
  void LockMovedIn();
  void Unlock() { m_moveLock.unlock(); }

  // For a fatal signal, after the buffer's own write-out: writes the staged lines straight to
  // output, numbered on from the buffer, with async-signal-safe calls and bounded waits.
  // First, for a fatal signal: waits, within a bound, for a move under way to end, and
  // keeps any further one from starting.
  void HoldForSignal();
  void WriteOutFromSignal(Place writeLine, void* context);

  // Around fork: the child inherits neither a held lock nor the parent's staged lines.
  void LockForFork();
  void UnlockAfterFork(bool inChild);

  // The stamp of a line: the system time, in 100 ns units since 1601 (a FILETIME).
  static uint64_t Stamp();

 private:
  static int ShardOfThisThread();
  bool LineTaken();
  bool AwaitRoom(CLineShard& shard);
  void AfterStaging(size_t queued);
  bool HasLines() const;
  // Moves the lines staged so far into the buffer; false when there were none. Without
  // everything, the lines staged while it visits the shards wait for the next move, so that
  // the file's times never go back; with it (a flush) they go too.
  bool MoveIn(bool everything);
  void MoveInLocked(bool everything);
  void NotifyRoom();

  COutputBuffer& m_buffer;
  CWriterWake* m_wake = nullptr;
  const Place m_place;
  void* const m_context;
  CLineShard m_shards[kShards];

  // Held for a whole move; spins, then yields, so that a fatal signal can try it.
  alignas(64) CSpinLock m_moveLock;

  alignas(64) std::mutex m_roomMutex;
  std::condition_variable m_roomFreed;
  std::atomic<int> m_roomWaiters{0};
};
