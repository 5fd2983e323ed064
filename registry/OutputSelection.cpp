#include "registry/OutputSelection.h"

#include "registry/LevelTable.h"
#include "sinks/FileLogger.h"

namespace {
const char kSelectionModule[] = "Orvane";
}  // namespace

CLogger* OutputLoggers::OfType(OutputType type) const {
  switch (type) {
    case OutputType::None: return none;
    case OutputType::Console: return console;
    case OutputType::EventService: return eventService;
    case OutputType::File: return file;
    case OutputType::Debugger: return debugger;
    default: return nullptr;
  }
}

COutputSelection::COutputSelection(const OutputLoggers& loggers)
    : m_loggers(loggers),
      m_current(loggers.eventService != nullptr ? loggers.eventService : loggers.none) {}

void COutputSelection::MakeCurrent(CLogger* logger) {
  m_current.store(logger, std::memory_order_release);
}

void COutputSelection::Announce(const char* notice) {
  Current()->Write(kSelectionModule, kNoticeLevel, notice);
}

bool COutputSelection::Select(const OutputSettings& settings) {
  bool nameChanged = false;
  if (settings.filename != m_previousFilename) {
    m_previousFilename = settings.filename;
    nameChanged = true;
  }
  if (settings.type != m_previousType)
    m_previousType = settings.type;
  else if (!nameChanged)
    return false;

  Announce("Change the logger");
  if (settings.type == OutputType::File) {
    SelectFile(settings);
  } else if (CLogger* chosen = m_loggers.OfType(settings.type)) {
    MakeCurrent(chosen);
  }
  Announce("Logger changed");
  return true;
}

void COutputSelection::SelectFile(const OutputSettings& settings) {
  if (m_loggers.file == nullptr) return;
  const std::string& name = settings.filename;
  if (!m_fileOpened) {
    if (name.empty() || !OpenFile(name, settings.truncate)) return;
    m_openFilename = name;
    m_fileOpened = true;
    return;
  }
  if (name.empty()) {
    // No name to write to: the output stays where it is; the open file stays open, and a
    // later name, the old one included, opens afresh.
    m_openFilename.clear();
    return;
  }
  if (name == m_openFilename) {
    // After a failed reopen the logger holds no file: open the earlier file again, for
    // appending, so that neither its lines nor the ones to come are lost.
    if (m_loggers.file->HasFile()) {
      MakeCurrent(m_loggers.file);
    } else {
      OpenFile(m_openFilename, false);
    }
    return;
  }
  if (OpenFile(name, settings.truncate)) m_openFilename = name;
}

// The file logger becomes current when the open succeeds.
bool COutputSelection::OpenFile(const std::string& path, bool truncate) {
  if (FAILED(m_loggers.file->Open(path.c_str(), truncate))) return false;
  MakeCurrent(m_loggers.file);
  return true;
}

void COutputSelection::SuppressUnknownApplication() {
  MakeCurrent(m_loggers.none);
  m_unknownSuppressed = true;
}

// The suppression of an unknown application ends when its key appears: its output is
// selected afresh instead of staying on the null logger until the settings change.
void COutputSelection::ApplicationHasKey() {
  if (!m_unknownSuppressed) return;
  m_unknownSuppressed = false;
  m_previousType = OutputType::NotRead;
}
