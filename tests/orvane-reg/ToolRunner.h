// Runs the orvane-reg program as a child process and collects what it printed.
#pragma once

#include <orvane/platform/registry.h>

#include <map>
#include <string>
#include <vector>

namespace regtooltest {

struct SRun {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Standard input is /dev/null, so the program never sees a terminal.
SRun RunTool(const std::vector<std::string>& args);
// Writes bytes to the file at path and runs "import path".
SRun ImportText(const std::string& path, const std::string& bytes);
std::string ToolPath();

// The ASCII text as UTF-16LE, for hand-written version 5 files.
std::string Utf16(const std::string& ascii);

// Every key below a path, with its values, as one comparable map:
// "Key\Sub" -> SnapshotEntry of each value, concatenated (missing key: empty map).
std::map<std::string, std::string> Snapshot(HKEY root, const std::string& path);
// One value as a snapshot shows it: "name=type:hexbytes;".
std::string SnapshotEntry(const std::string& name, DWORD type, const std::string& bytes);
// One value's SnapshotEntry, or "" when the key or the value does not exist.
std::string StoredEntry(HKEY root, const std::string& path, const std::string& name);

// Writes through the registry functions, failing the calling test when they fail.
void CreateKey(HKEY root, const std::string& path);
void SetValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
              const std::string& bytes);

}  // namespace regtooltest
