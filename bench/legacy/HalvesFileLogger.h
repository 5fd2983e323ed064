// The file output as it was before the line writer, kept for the bench alone so that one run
// compares the two: callers copy lines into one of two 64 KiB halves, and the caller that
// fills a half writes it to the file itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include <orvane/platform/types.h>

#include "sinks/ApplicationName.h"
#include "sinks/LocalTimeCache.h"
#include "sinks/Logger.h"
#include "sinks/SpinLock.h"

class CHalvesFileLogger final : public CLogger {
 public:
  // The header ("[level app(module)] ") is cut to this many characters.
  static constexpr unsigned kMaxHeader = 255;

  explicit CHalvesFileLogger(const CApplicationName& applicationName)
      : m_applicationName(applicationName) {}
  ~CHalvesFileLogger();
  CHalvesFileLogger(const CHalvesFileLogger&) = delete;
  CHalvesFileLogger& operator=(const CHalvesFileLogger&) = delete;

  // Closes the current file (its lines reach the disk), then opens path for writing:
  // emptied when truncate is true, appended to otherwise. S_OK, or E_FAIL with no file open.
  // The line numbering goes on across files.
  HRESULT Open(const char* path, bool truncate);
  // Whether the last Open succeeded, so that lines are written.
  bool HasFile() const;
  // Why the last Open failed, as the C library's error number; 0 after one that succeeded.
  int OpenError() const;

  // While no file is open the line is dropped and takes no number, so the numbers in the
  // files stay 0..N-1 for the N lines written.
  void Write(const char* moduleName, int level, const char* text) override;

  // Hands every queued line to the file now (a reload pass and process exit do this).
  void Flush();
  // Around fork: the lock is held across it, with nothing queued, so that neither process
  // inherits a lock held by a thread it lacks, nor the other's queued lines.
  void LockForFork();
  void UnlockAfterFork();

 private:
  // Lines are numbered, stamped and copied into the active half of m_buffers under m_lock.
  // A full half is written to the stream under m_outputLock alone, so other threads go on
  // numbering and queueing lines into the other half while the system call runs.
  static constexpr size_t kHalfSize = size_t{64} * 1024;

  size_t PlacePrefix(char* bodyStart);
  void Queue(const char* line, size_t length, const char* textOutside, size_t textLength);
  void WriteOutActive();
  void WriteOut(const char* data, size_t length);
  void CloseFile();

  const CApplicationName& m_applicationName;
  // Held for a few tens of nanoseconds per line, so a spinning lock: a sleeping mutex costs
  // a wake-up per hand-over under contention. It guards every field; m_file changes only
  // under both locks.
  mutable CSpinLock m_lock;
  std::mutex m_outputLock;  // the stream's writes; taken after m_lock, never before it
  FILE* m_file = nullptr;
  int m_openError = 0;
  // 32-bit, printed signed as the line's number; kept unsigned so that it wraps, not overflows.
  uint32_t m_lineCount = 0;
  CLocalTimeCache m_clock;
  std::unique_ptr<char[]> m_buffers;  // two halves, allocated by the first Open
  char* m_active = nullptr;
  size_t m_activeLength = 0;
};
