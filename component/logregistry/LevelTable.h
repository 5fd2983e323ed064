// A module's routing table: entry n names the logger that level n goes to.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "sinks/LogLevel.h"

class CLogger;

// Exactly kLevelCount entries (levels 0 to 45); entry 0 is always null. The registry rewrites
// entries in place while loggers read them without a lock, so each entry is an atomic pointer:
// a reader sees the old or the new logger, never a torn value.
//
// Beside the entries the table keeps the highest level it writes, for clients that test a
// level before they call. Every fill leaves the entries a prefix (levels 1 to n to one
// logger, the rest to the null logger), so that one number says exactly which levels are
// written. The word is stored before the entries when it falls and after them when it rises:
// a level that it lets through is, at that moment, written by the entries too.
class LevelTable {
 public:
  LevelTable() = default;
  LevelTable(const LevelTable&) = delete;
  LevelTable& operator=(const LevelTable&) = delete;

  static constexpr size_t size() { return kLevelCount; }
  const std::atomic<CLogger*>& operator[](size_t level) const { return m_entries[level]; }
  // The entries never move: a reader may keep this pointer for the table's life.
  const std::atomic<CLogger*>* data() const { return m_entries; }

  // Levels 1 to level (at most 45) go to logger, the others to nowhere, the null logger.
  void Route(int level, CLogger* logger, CLogger* nowhere);
  // Copies every entry and the highest written level of from, in place.
  void CopyFrom(const LevelTable& from);

  // 0 when nothing is written; else a line at level L is written when 1 <= L <= the value.
  const std::atomic<int32_t>& HighestWrittenLevel() const { return m_highestWritten; }

 private:
  template <typename EntryAt>
  void Store(int32_t highestWritten, EntryAt entryAt);

  std::atomic<CLogger*> m_entries[kLevelCount] = {};
  std::atomic<int32_t> m_highestWritten{0};
};

// Byte-wise ordered: module names that differ in letter case are different modules.
typedef std::map<std::string, LevelTable*> ModuleMap;

// Copies every entry of from into to, in place.
inline void CopyLevelTable(const LevelTable& from, LevelTable& to) { to.CopyFrom(from); }

// The logger at a level, or null for 0 and for levels outside the table.
inline CLogger* LevelTableEntry(const LevelTable& table, int level) {
  if (!IsLogLevel(level)) return nullptr;
  return table[static_cast<size_t>(level)].load(std::memory_order_acquire);
}
