// The choice of the current output from the output settings that a load has read, and what
// that choice remembers from one load to the next.
#pragma once

#include <atomic>
#include <string>

#include "sinks/OutputTable.h"

class CLogger;
class COutputSet;
struct SProcessStatus;

// The output settings in force after a load.
struct OutputSettings {
  OutputType type = OutputType::NotRead;
  std::string filename;
  bool truncate = false;  // the file is emptied when it is opened
};

// Its owner calls it under one lock; only Current() may be read from other threads.
class COutputSelection {
 public:
  // Starts on the event service's logger, or on the null logger when there is none. The
  // selection does not own the outputs.
  explicit COutputSelection(const COutputSet& outputs);
  COutputSelection(const COutputSelection&) = delete;
  COutputSelection& operator=(const COutputSelection&) = delete;

  // The logger that the let-through levels go to; read without a lock.
  CLogger* Current() const { return m_current.load(std::memory_order_acquire); }

  // After every load that reads the application's settings. silenced: the application has
  // no key and SuppressUnknownApplications is set; the null logger is then current, whatever
  // the settings choose, and the choice applies as soon as a load is not silenced.
  //
  // Acts when the type or the file name differs from the previous call, or when a silence
  // ends: writes "Change the logger" through the current logger, switches to the logger of
  // the type (opening the file for File), writes "Logger changed" through the logger now
  // current. Returns true when the current logger may have changed: the routing tables must
  // be refilled.
  bool Select(const OutputSettings& settings, bool silenced);

  // For the status record: the output in force, its file, and why it is not the one the
  // settings configure, when a reason is known.
  void DescribeOutput(const OutputSettings& configured, SProcessStatus& status) const;

 private:
  bool SettingsChanged(const OutputSettings& settings);
  void Choose(const OutputSettings& settings);
  void ChooseFile(const OutputSettings& settings);
  bool OpenFile(const std::string& path, bool truncate);
  void Announce(const char* notice);

  const COutputSet& m_outputs;
  // What the settings chose, and what the tables route to: the same unless silenced.
  CLogger* m_chosen;
  std::atomic<CLogger*> m_current;
  bool m_silenced = false;
  OutputType m_previousType = OutputType::NotRead;
  std::string m_previousFilename;
  // The name the file logger was last opened on here, and whether any open has succeeded.
  std::string m_openFilename;
  bool m_fileOpened = false;
};
