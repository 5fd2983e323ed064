#include "ToolOutput.h"

#include "ErrorText.h"
#include "StoreFile.h"

namespace regtool {

int CToolOutput::Fail(const std::string& message) {
  m_err << "ERROR: " << Printable(message) << std::endl;
  return 1;
}

int CToolOutput::StoreFail(LONG code, const std::string& key) {
  return Fail(Describe(code) + " (" + (key.empty() ? "" : Printable(key) + ", ") + "in " +
              toolstore::StoreDescription(toolstore::StorePath()) + ")");
}

bool CToolOutput::StoreMissing(const std::string& key) {
  const std::string path = toolstore::StorePath();
  if (toolstore::StoreExists(path)) return false;
  Fail(Describe(ERROR_FILE_NOT_FOUND) + " (" + Printable(key) + ": " +
       toolstore::StoreDescription(path) + " does not exist)");
  return true;
}

bool CToolOutput::StoreExists() const { return toolstore::StoreExists(toolstore::StorePath()); }

void CToolOutput::NoteStoreMade(bool existedBefore) {
  if (existedBefore || !StoreExists()) return;
  m_err << "NOTE: made a new, empty registry store: " << toolstore::StorePath() << std::endl;
}

void CToolOutput::Warn(const std::vector<toolsettings::SFinding>& findings,
                       const std::string& file) {
  // One write for them all: standard error is unbuffered, and a file may warn of each of
  // 300,000 values.
  std::string lines;
  const std::string shownFile = Printable(file);
  for (const toolsettings::SFinding& finding : findings) {
    lines += "WARNING: ";
    if (!file.empty()) lines += shownFile + ":" + std::to_string(finding.line) + ": ";
    lines += Printable(finding.key) + ": " + Printable(finding.message) + "\n";
  }
  m_err << lines << std::flush;
}

int CToolOutput::Done() {
  m_out << "The operation completed successfully." << std::endl;
  return 0;
}

}  // namespace regtool
