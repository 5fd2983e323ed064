// One ring of stamped lines that logging threads append to under the ring's own lock, and one
// consumer (the line stage) takes from in order.
//
// Each logging thread appends to a shard of its own in most cases, so that a line costs it
// no cache line moved to or from another core; the numbering, the formatting of the time and
// the ordering across shards are the consumer's (see CLineStage).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sinks/SpinLock.h"

class CLineShard {
 public:
  static constexpr size_t kCapacity = size_t{256} * 1024;
  // The longest line a shard takes; a longer one goes to the output directly.
  static constexpr size_t kMaxLine = kCapacity / 4;

  struct Record {
    uint64_t time;  // the line's stamp, as the stage reads it
    const char* data;
    size_t length;
  };

  // The memory is taken at construction; without it the shard takes no line.
  CLineShard();
  CLineShard(const CLineShard&) = delete;
  CLineShard& operator=(const CLineShard&) = delete;

  // The producers' side, between Lock and Unlock.
  void Lock() { m_lock.lock(); }
  bool TryLock() { return m_lock.try_lock(); }
  void Unlock() { m_lock.unlock(); }
  // Room for a line of length bytes (at most kMaxLine), or null while the shard is too full.
  char* Reserve(size_t length) {
    if (__builtin_expect(!m_memory, 0)) return nullptr;
    const size_t size = RecordSize(length);
    const size_t tail = m_tail.load(std::memory_order_relaxed);
    const size_t toEnd = kCapacity - tail % kCapacity;
    const size_t needed = size <= toEnd ? size : toEnd + size;
    if (__builtin_expect(kCapacity - (tail - m_consumedSeen) < needed, 0)) {
      m_consumedSeen = m_head.load(std::memory_order_acquire);
      if (kCapacity - (tail - m_consumedSeen) < needed) return nullptr;
    }
    m_skip = size <= toEnd ? 0 : toEnd;
    return m_memory.get() + (tail + m_skip) % kCapacity + kHeaderSize;
  }
  // Publishes the reserved line, laid out, with its stamp.
  void Commit(uint64_t time, size_t length) {
    const size_t tail = m_tail.load(std::memory_order_relaxed);
    if (m_skip != 0) WriteHeader(tail % kCapacity, 0, kSkip);
    WriteHeader((tail + m_skip) % kCapacity, time, static_cast<uint32_t>(length));
    m_tail.store(tail + m_skip + RecordSize(length), std::memory_order_release);
  }
  // The bytes of the ring that hold lines.
  size_t Queued() const {
    return m_tail.load(std::memory_order_relaxed) - m_head.load(std::memory_order_relaxed);
  }
  bool HasLines() const {
    return m_tail.load(std::memory_order_acquire) != m_head.load(std::memory_order_relaxed);
  }

  // The consumer's side: lines committed up to end (a Tail read earlier), oldest first.
  size_t Tail() const { return m_tail.load(std::memory_order_acquire); }
  size_t Head() const { return m_head.load(std::memory_order_relaxed); }
  // The line at position, which is before end; *next becomes the position after it.
  Record At(size_t position, size_t* next) const;
  // Gives the space up to position back to the producers.
  void Release(size_t position) { m_head.store(position, std::memory_order_release); }

  // In a forked child, whose producers other than the forking thread are gone: empty.
  void Reset();

 private:
  static constexpr size_t kHeaderSize = 16;
  static constexpr uint32_t kSkip = UINT32_MAX;  // the rest of the ring up to its end is unused

  static size_t RecordSize(size_t length) { return kHeaderSize + ((length + 15) & ~size_t{15}); }
  void WriteHeader(size_t offset, uint64_t time, uint32_t length) {
    char* header = m_memory.get() + offset;
    std::memcpy(header, &time, sizeof time);
    std::memcpy(header + sizeof time, &length, sizeof length);
  }

  const std::unique_ptr<char[]> m_memory;

  alignas(64) CSpinLock m_lock;
  alignas(64) std::atomic<size_t> m_tail{0};  // bytes ever committed
  size_t m_consumedSeen = 0;                  // m_head as last read, under the lock
  size_t m_skip = 0;                          // of the reserved line

  alignas(64) std::atomic<size_t> m_head{0};  // bytes ever released by the consumer
};
