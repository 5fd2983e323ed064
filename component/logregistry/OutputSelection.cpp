#include "logregistry/OutputSelection.h"

#include <cerrno>
#include <cstring>

#include "logregistry/LevelTable.h"
#include "logregistry/SettingNames.h"
#include "logregistry/StatusRecord.h"
#include "sinks/FileLogger.h"
#include "sinks/OutputSet.h"

namespace {

const char kSelectionModule[] = "Orvane";

// Why the output file could not be opened, for the operator: the file output's own refusals
// in words of their own, the rest as the C library puts them.
std::string OpenErrorText(int error) {
  switch (error) {
    case ENXIO: return "not a regular file (a FIFO, socket or device is not opened)";
    case ELOOP:
      return "a symbolic link that is not followed (it or its target belongs to another user, "
             "or other users may change its folder)";
    case EMLINK:
      return "a file with more than one link, which another user could have made (a hard link "
             "is written only when it is the program user's, in a folder no other user may change)";
    case EEXIST:
      return "a file of another user in a folder that other users may change, which they could "
             "have put there";
    default: return std::strerror(error);
  }
}

}  // namespace

COutputSelection::COutputSelection(const COutputSet& outputs)
    : m_outputs(outputs), m_chosen(outputs.OfType(OutputType::EventService) != nullptr
                                       ? outputs.OfType(OutputType::EventService)
                                       : outputs.Nowhere()),
      m_current(m_chosen) {}

void COutputSelection::Announce(const char* notice) {
  Current()->Write(kSelectionModule, kNoticeLevel, notice);
}

bool COutputSelection::Select(const OutputSettings& settings, bool silenced) {
  const bool silenceStarts = silenced && !m_silenced;
  const bool silenceEnds = !silenced && m_silenced;
  m_silenced = silenced;
  // A silence starts without a notice: the application's output goes quiet.
  if (silenceStarts) m_current.store(m_outputs.Nowhere(), std::memory_order_release);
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
  } else if (CLogger* chosen = m_outputs.OfType(settings.type)) {
    m_chosen = chosen;
  }
}

void COutputSelection::ChooseFile(const OutputSettings& settings) {
  if (m_outputs.File() == nullptr) return;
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
    if (m_outputs.File()->HasFile()) {
      m_chosen = m_outputs.File();
    } else {
      OpenFile(m_openFilename, false);
    }
    return;
  }
  if (OpenFile(name, settings.truncate)) m_openFilename = name;
}

// The file logger is chosen when the open succeeds.
bool COutputSelection::OpenFile(const std::string& path, bool truncate) {
  if (FAILED(m_outputs.File()->Open(path.c_str(), truncate))) return false;
  m_chosen = m_outputs.File();
  return true;
}

void COutputSelection::DescribeOutput(const OutputSettings& configured,
                                      SProcessStatus& status) const {
  status.output = m_outputs.TypeOf(Current());
  if (status.output == OutputType::File) status.file = m_openFilename;
  if (configured.type == OutputType::File && status.output != OutputType::File) {
    const int error = m_outputs.File() != nullptr ? m_outputs.File()->OpenError() : 0;
    if (configured.filename.empty())
      status.error = std::string("no ") + kOutputFilenameSetting + " is set";
    else if (error != 0)
      status.error = "open " + configured.filename + ": " + OpenErrorText(error);
  } else if (configured.type == OutputType::EventService &&
             m_outputs.OfType(OutputType::EventService) == nullptr) {
    status.error = "the event service could not be reached";
  }
}
