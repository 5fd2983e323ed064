// Where a verb reports: what it shows on standard output, "ERROR: ..." and "WARNING: ..."
// on standard error.
#pragma once

#include <orvane/platform/types.h>

#include <ostream>
#include <string>
#include <vector>

#include "SettingsCheck.h"

namespace regtool {

class CToolOutput {
 public:
  CToolOutput(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

  std::ostream& Out() { return m_out; }
  std::ostream& Err() { return m_err; }
  // One line "ERROR: message"; returns the exit status of a failure, 1.
  int Fail(const std::string& message);
  // A failed registry call on key: reg.exe's words, then the key and the store, on one line.
  int StoreFail(LONG code, const std::string& key);
  // For a verb that must not make a store (query, export, delete): when the store does not
  // exist, reports that key cannot be found there and returns true.
  bool StoreMissing(const std::string& key);
  // Whether the store exists now, so that a verb that writes can say when it made one.
  bool StoreExists() const;
  // "NOTE: ..." when the store was made by this verb.
  void NoteStoreMade(bool existedBefore);
  // One "WARNING: KEY: message" line per finding; file names the .reg file they come from.
  void Warn(const std::vector<toolsettings::SFinding>& findings, const std::string& file = "");
  // reg.exe's line after a change; returns the exit status of success, 0.
  int Done();

 private:
  std::ostream& m_out;
  std::ostream& m_err;
};

}  // namespace regtool
