#include "logregistry/OutputSelection.h"

#include "logregistry/LevelTable.h"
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
      m_chosen(loggers.eventService != nullptr ? loggers.eventService : loggers.none),
      m_current(m_chosen) {}

void COutputSelection::Announce(const char* notice) {
  Current()->Write(kSelectionModule, kNoticeLevel, notice);
}

bool COutputSelection::Select(const OutputSettings& settings, bool silenced) {
  const bool silenceStarts = silenced && !m_silenced;
  const bool silenceEnds = !silenced && m_silenced;
  m_silenced = silenced;
  // A silence starts without a notice: the application's output goes quiet.
  if (silenceStarts) m_current.store(m_loggers.none, std::memory_order_release);
  const bool settingsChanged = SettingsChanged(settings);
  if (!settingsChanged && !silenceEnds) return silenceStarts;

  Announce("Change the logger");
  if (settingsChanged) Choose(settings);
  if (!silenced) m_current.store(m_chosen, std::memory_order_release);
  Announce("Logger changed");
  return true;
}

// Remembers the settings; true when the type or the file name differs from the last ones.
bool COutputSelection::SettingsChanged(const OutputSettings& settings) {
  bool changed = false;
  if (settings.filename != m_previousFilename) {
    m_previousFilename = settings.filename;
    changed = true;
  }
  if (settings.type != m_previousType) {
    m_previousType = settings.type;
    changed = true;
  }
  return changed;
}

// A type without a logger (the event service unreachable, or no such type) keeps the choice.
void COutputSelection::Choose(const OutputSettings& settings) {
  if (settings.type == OutputType::File) {
    ChooseFile(settings);
  } else if (CLogger* chosen = m_loggers.OfType(settings.type)) {
    m_chosen = chosen;
  }
}

void COutputSelection::ChooseFile(const OutputSettings& settings) {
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
      m_chosen = m_loggers.file;
    } else {
      OpenFile(m_openFilename, false);
    }
    return;
  }
  if (OpenFile(name, settings.truncate)) m_openFilename = name;
}

// The file logger is chosen when the open succeeds.
bool COutputSelection::OpenFile(const std::string& path, bool truncate) {
  if (FAILED(m_loggers.file->Open(path.c_str(), truncate))) return false;
  m_chosen = m_loggers.file;
  return true;
}
