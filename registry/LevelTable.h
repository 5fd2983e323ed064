// A module's routing table: entry n names the logger that level n goes to.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "sinks/LogLevel.h"

class CLogger;

// Exactly kLevelCount entries (levels 0 to 45); entry 0 is always null. The registry rewrites
// entries in place while loggers read them without a lock, so each entry is an atomic pointer:
// a reader sees the old or the new logger, never a torn value. The vector never resizes.
typedef std::vector<std::atomic<CLogger*>> LevelTable;

// Byte-wise ordered: module names that differ in letter case are different modules.
typedef std::map<std::string, LevelTable*> ModuleMap;

// Copies every entry of from into to, in place.
void CopyLevelTable(const LevelTable& from, LevelTable& to);

// The logger at a level, or null for 0 and for levels outside the table.
inline CLogger* LevelTableEntry(const LevelTable& table, int level) {
  if (!IsLogLevel(level)) return nullptr;
  return table[static_cast<size_t>(level)].load(std::memory_order_acquire);
}
