// The choice of the current logger from the output settings a load has just read.
#include "registry/LogRegistry.h"
#include "sinks/FileLogger.h"

namespace {
const char kSelectionModule[] = "Orvane";
}  // namespace

void CLogRegistry::WriteSelectionNotice(const char* notice) {
  CurrentLogger()->Write(kSelectionModule, kNoticeLevel, notice);
}

void CLogRegistry::SelectOutputLogger() {
  bool nameChanged = false;
  if (m_outputFilename != m_previousOutputFilename) {
    m_previousOutputFilename = m_outputFilename;
    nameChanged = true;
  }
  if (m_outputLoggerType != m_previousOutputLoggerType)
    m_previousOutputLoggerType = m_outputLoggerType;
  else if (!nameChanged)
    return;

  m_tablesDirty = true;
  WriteSelectionNotice("Change the logger");
  if (m_outputLoggerType == OutputType::File) {
    SelectFileLogger();
  } else if (CLogger* chosen = LoggerOfType(m_outputLoggerType)) {
    m_currentLogger.store(chosen, std::memory_order_release);
  }
  WriteSelectionNotice("Logger changed");
}

void CLogRegistry::SelectFileLogger() {
  if (m_fileLogger == nullptr) return;
  if (!m_fileOpened) {
    if (m_outputFilename.empty()) return;
    if (!OpenOutputFile(m_outputFilename, m_truncateOutputFile)) return;
    m_currentLogger.store(m_fileLogger, std::memory_order_release);
    m_openFilename = m_outputFilename;
    m_fileOpened = true;
    return;
  }
  if (m_outputFilename.empty()) {
    // No name to write to: the output stays where it is; the open file stays open, and a
    // later name, the old one included, opens afresh.
    m_openFilename.clear();
    return;
  }
  if (m_outputFilename == m_openFilename) {
    // After a failed reopen the logger holds no file: open the earlier file again, for
    // appending, so that neither its lines nor the ones to come are lost.
    if (!m_fileLoggerHasFile && !OpenOutputFile(m_openFilename, false)) return;
    m_currentLogger.store(m_fileLogger, std::memory_order_release);
    return;
  }
  if (!OpenOutputFile(m_outputFilename, m_truncateOutputFile)) return;
  m_currentLogger.store(m_fileLogger, std::memory_order_release);
  m_openFilename = m_outputFilename;
}

bool CLogRegistry::OpenOutputFile(const std::string& path, bool truncate) {
  m_fileLoggerHasFile = SUCCEEDED(m_fileLogger->Open(path.c_str(), truncate));
  return m_fileLoggerHasFile;
}
