#include "ToolRunner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "support/Files.h"

namespace regtooltest {

std::string ToolPath() {
  const char* build = getenv("ORVANE_BUILD_DIR");
  return std::string(build ? build : ".") + "/bin/orvane-reg";
}

std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

SRun RunTool(const std::vector<std::string>& args) {
  char outPath[] = "/tmp/orvane-reg-out-XXXXXX";
  char errPath[] = "/tmp/orvane-reg-err-XXXXXX";
  const int out = mkstemp(outPath);
  const int err = mkstemp(errPath);
  SRun run;
  const std::string tool = ToolPath();
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  close(out);
  close(err);
  run.out = files::ReadFile(outPath);
  run.err = files::ReadFile(errPath);
  unlink(outPath);
  unlink(errPath);
  return run;
}

namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

void Walk(HKEY key, const std::string& path, std::map<std::string, std::string>& snapshot) {
  std::string values;
  for (DWORD index = 0;; ++index) {
    std::string name(16384, '\0');
    DWORD length = static_cast<DWORD>(name.size());
    std::string data(65536, '\0');
    DWORD size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueA(key, index, &name[0], &length, nullptr, &type,
                      reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
      break;
    values += SnapshotEntry(name.substr(0, length), type, data.substr(0, size));
  }
  snapshot[path] = values;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    HKEY child = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    Walk(child, path + "\\" + name, snapshot);
    RegCloseKey(child);
  }
}

}  // namespace

std::string SnapshotEntry(const std::string& name, DWORD type, const std::string& bytes) {
  return name + "=" + std::to_string(type) + ":" + Hex(bytes) + ";";
}

std::string StoredEntry(HKEY root, const std::string& path, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  std::string data(65536, '\0');
  DWORD size = static_cast<DWORD>(data.size());
  DWORD type = 0;
  const LONG rc =
      RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? SnapshotEntry(name, type, data.substr(0, size)) : "";
}

namespace {

// The key, created when missing; null, failing the calling test, when it cannot be.
HKEY CreatedKey(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  EXPECT_EQ(
      RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS)
      << path;
  return key;
}

}  // namespace

void CreateKey(HKEY root, const std::string& path) {
  if (HKEY key = CreatedKey(root, path)) RegCloseKey(key);
}

void SetValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
              const std::string& bytes) {
  HKEY key = CreatedKey(root, path);
  if (!key) return;
  EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS)
      << path << " " << name;
  RegCloseKey(key);
}

SRun ImportText(const std::string& path, const std::string& bytes) {
  files::WriteFile(path, bytes);
  return RunTool({"import", path});
}

std::map<std::string, std::string> Snapshot(HKEY root, const std::string& path) {
  std::map<std::string, std::string> snapshot;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return snapshot;
  Walk(key, path, snapshot);
  RegCloseKey(key);
  return snapshot;
}

}  // namespace regtooltest
