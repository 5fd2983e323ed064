// Logger type 3: numbered lines in a text file.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include <orvane/platform/types.h>

#include "sinks/ApplicationName.h"
#include "sinks/LineStage.h"
#include "sinks/LocalTimeCache.h"
#include "sinks/Logger.h"
#include "sinks/OutputBuffer.h"

class CFileLogger final : public CLogger {
 public:
  // The header ("[level app(module)] ") is cut to this many characters.
  static constexpr unsigned kMaxHeader = 255;

  explicit CFileLogger(const CApplicationName& applicationName);
  ~CFileLogger();
  CFileLogger(const CFileLogger&) = delete;
  CFileLogger& operator=(const CFileLogger&) = delete;

  // Closes the current file (its queued lines written first), then opens path for writing:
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

  // When the path opened no longer names the open file (renamed, deleted or replaced, as log
  // rotation does), opens it again by name for appending; the lines not yet written and the
  // ones to come go there, and the numbering goes on. True when it did. The line writer
  // checks before each periodic write-out, and each load does.
  bool ReopenIfMoved() override;

  // The stage, with the buffer behind it.
  CQueuedOutput* Queue() override { return &m_stage; }
  void Flush() override { m_stage.Flush(); }
  // Every whole line queued or staged (see COutputBuffer::WriteOutFromSignal).
  void WriteOutFromSignal() override;
  // The path's lock, the stage's and the buffer's.
  void BeforeFork() override;
  void AfterForkInParent() override;
  void AfterForkInChild() override;

 private:
  void UnlockAfterFork(bool inChild);
  ORVANE_OUTPUT ReplaceOutput(ORVANE_OUTPUT (*open)(void* context), void* context);
  static void ReopenBeforeWriteOut(void* self);
  static void PlaceStaged(void* self, const CLineShard::Record& line);
  static void WriteStagedFromSignal(void* self, const CLineShard::Record& line);
  void WriteDirectly(char* bodyStart, size_t bodyLength, bool textInside, const char* text,
                     size_t rawLength, size_t textLength);
  size_t PlacePrefix(char* bodyStart);
  size_t FormatPrefix(char* prefix, const LocalTimeFields& time);
  size_t FormatPrefix(char* prefix, const char* timeText);
  const char* TimeTextOf(uint64_t stamp);
  void WriteThroughWithText(const char* head, size_t headLength, const char* text, size_t rawLength,
                            size_t textLength);

  const CApplicationName& m_applicationName;
  // Lines are stamped in the stage, then numbered (the buffer's line numbers, printed
  // signed) as they are moved into the buffer, in the order of their stamps; the line
  // writer's thread writes them to the file. A line too long for the stage is numbered and
  // stamped under the buffer's lock.
  COutputBuffer m_buffer{ORVANE_NO_OUTPUT};
  // Under the buffer's lock. Read by every line, written once a second: a cache line of its
  // own keeps it from moving between the logging threads' cores with the counters.
  alignas(64) CLocalTimeCache m_clock;
  static constexpr size_t kTimeTextLength = 12;  // "hh:mm:ss.mmm"
  uint64_t m_timeTextMillisecond = UINT64_MAX;   // of m_timeText, in stamp units / 10000
  char m_timeText[kTimeTextLength] = {};
  CLineStage m_stage{m_buffer, &CFileLogger::PlaceStaged, this};
  // m_path, and every open or reopen; taken before the buffer's lock, never after it.
  std::mutex m_pathLock;
  std::string m_path;  // what the last successful Open opened
  std::atomic<int> m_openError{0};
};
