/*
 * Reads records back from the ring and empties it in a forked child.
 */
#include "sinks/LineShard.h"

#include <new>

CLineShard::CLineShard() : m_memory(new (std::nothrow) char[kCapacity]) {}

CLineShard::Record CLineShard::At(size_t position, size_t* next) const {
  for (;;) {
    const char* header = m_memory.get() + position % kCapacity;
    Record record;
    uint32_t length;
    std::memcpy(&record.time, header, sizeof record.time);
    std::memcpy(&length, header + sizeof record.time, sizeof length);
    // The line did not fit before the ring's end, so it lies at offset 0 of the next round.
    if (length == kSkip) {
      position += kCapacity - position % kCapacity;
      continue;
    }
    record.data = header + kHeaderSize;
    record.length = length;
    *next = position + RecordSize(length);
    return record;
  }
}

void CLineShard::Reset() {
  // Built anew, since its holder may not exist in the child.
  new (&m_lock) CSpinLock();
  m_tail.store(0, std::memory_order_relaxed);
  m_head.store(0, std::memory_order_relaxed);
  m_consumedSeen = 0;
  m_skip = 0;
}
