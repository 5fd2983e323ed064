#include "registry/LevelTable.h"

void CopyLevelTable(const LevelTable& from, LevelTable& to) {
  for (size_t i = 0; i < from.size() && i < to.size(); ++i)
    to[i].store(from[i].load(std::memory_order_relaxed), std::memory_order_release);
}
