// The output logger interface that every routing-table entry names, and what the registry
// does with every output beside its lines: each has a default that does nothing, for the
// outputs that write each line on its caller and hold nothing in between.
#pragma once

#include <atomic>

#include "sinks/LogLevel.h"
#include "sinks/SourceLocation.h"

// Decorations read by the loggers for each line; written only by a configuration pass.
extern std::atomic<bool> g_timestamp;
extern std::atomic<bool> g_threadId;

// Level 0 is "#None"; 1 to 45 are named; anything else is named "#None" by LevelName.
extern const char* const g_levelNames[kLevelCount];

class CQueuedOutput;

class CLogger {
 public:
  virtual void Write(const char* moduleName, int level, const char* text) = 0;
  virtual bool IsNull() { return false; }
  virtual const char* LevelName(int level);
  // Write, for a line whose place in the client's source is known. Outputs with fields for
  // the place override it; the others write the line as Write does.
  virtual void WriteAt(const char* moduleName, int level, const char* text,
                       const SourceLocation& where);

  // What the line writer's thread writes out for this output; null when each line goes out
  // on its caller.
  virtual CQueuedOutput* Queue() { return nullptr; }
  // Every line queued so far, written out on the calling thread.
  virtual void Flush() {}
  // For a fatal signal: every whole line queued, written out with async-signal-safe calls
  // within a bounded time. The output takes no line afterwards.
  virtual void WriteOutFromSignal() {}
  // When where the lines go was moved away (log rotation renames a file), it is opened again
  // by name; true when it was.
  virtual bool ReopenIfMoved() { return false; }
  // Around fork: the output's locks, taken before and given back after, so that the child
  // inherits none held; the child drops the lines queued in the parent, which the parent
  // writes.
  virtual void BeforeFork() {}
  virtual void AfterForkInParent() {}
  virtual void AfterForkInChild() {}

 protected:
  // Loggers are destroyed through their own class by the registry, never through CLogger.
  ~CLogger() = default;
};
