/*
 * Fills routing tables from a level or from another table; both ways end in Store, which orders
 * the atomic writes for readers without a lock.
 */
#include "logregistry/LevelTable.h"

#include "sinks/Logger.h"

template <typename EntryAt>
void LevelTable::Store(int32_t highestWritten, EntryAt entryAt) {
  const bool falls = highestWritten < m_highestWritten.load(std::memory_order_relaxed);
  if (falls) m_highestWritten.store(highestWritten, std::memory_order_release);
  for (int level = kMinLevel; level <= kMaxLevel; ++level)
    m_entries[level].store(entryAt(level), std::memory_order_release);
  if (!falls) m_highestWritten.store(highestWritten, std::memory_order_release);
}

void LevelTable::Route(int level, CLogger* logger, CLogger* nowhere) {
  const bool writes = logger != nullptr && !logger->IsNull();
  // Level 60 with a writing logger gives 45, level -1 gives 0, and a null logger gives 0 at any
  // level.
  const int32_t highest = writes && level > 0 ? (level < kMaxLevel ? level : kMaxLevel) : 0;
  Store(highest, [&](int entry) { return entry <= level ? logger : nowhere; });
}

void LevelTable::CopyFrom(const LevelTable& from) {
  // Runs once per level inside Store's loop, so no second array is needed.
  Store(from.m_highestWritten.load(std::memory_order_acquire),
        [&](int entry) { return from.m_entries[entry].load(std::memory_order_acquire); });
}
