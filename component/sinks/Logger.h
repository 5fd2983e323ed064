// The output logger interface that every routing-table entry names.
#pragma once

#include <atomic>

#include "sinks/LogLevel.h"

// Decorations read by the loggers for each line; written only by a configuration pass.
extern std::atomic<bool> g_timestamp;
extern std::atomic<bool> g_threadId;

// Level 0 is "#None"; 1 to 45 are named; anything else is named "#None" by LevelName.
extern const char* const g_levelNames[kLevelCount];

class CLogger {
 public:
  virtual void Write(const char* moduleName, int level, const char* text) = 0;
  virtual bool IsNull() { return false; }
  virtual const char* LevelName(int level);

 protected:
  // Loggers are destroyed through their own class by the registry, never through CLogger.
  ~CLogger() = default;
};
