#include "StatusBoard.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "registry/StoreErrors.h"
#include "registry/StoreLocation.h"

namespace orvane_status {

using orvane_registry::FromErrno;
using orvane_registry::StorePath;

namespace {

const char kFolder[] = "/dev/shm";
const char kPrefix[] = "orvane-status.";
const char kHeader[] = "orvane-status 1\n";
const char kPending[] = ".new";
// A record is a few lines; anything larger is not one of ours.
constexpr size_t kMaxRecord = 1 << 20;

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ULL;

bool ResolvedStore(std::string& path) {
  std::string configured;
  char resolved[PATH_MAX];
  if (!StorePath(configured) || realpath(configured.c_str(), resolved) == nullptr) return false;
  path = resolved;
  return true;
}

// FNV-1a of the path: a short name that two stores share only by accident, which the
// store's path in the header then tells apart.
std::string StoreKey(const std::string& store) {
  uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : store) hash = (hash ^ c) * 1099511628211ULL;
  char key[17];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
  return key;
}

// When the process started, in clock ticks since boot; false when it does not run (or is
// a zombie, which runs no more).
bool ProcessStart(pid_t pid, unsigned long long& start) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string state, field;
  fields >> state;
  // Fields 4 to 21 come before the start time, field 22.
  for (int i = 4; i <= 21 && fields >> field;) ++i;
  return fields >> start && state != "Z" && state != "X";
}

// Whether the process acts as uid: its effective or file-system user.
bool RunsAs(pid_t pid, uid_t uid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 4, "Uid:") != 0) continue;
    std::istringstream ids(line.substr(4));
    unsigned long real = 0, effective = 0, saved = 0, filesystem = 0;
    ids >> real >> effective >> saved >> filesystem;
    return effective == uid || filesystem == uid;
  }
  return false;
}

struct SRecord {
  pid_t pid = 0;
  unsigned long long start = 0;
  std::string store;
  std::string text;
};

std::string Header(pid_t pid, unsigned long long start, const std::string& store) {
  return std::string(kHeader) + "pid " + std::to_string(pid) + "\nstart " + std::to_string(start) +
         "\nstore " + store + "\n\n";
}

bool ParseRecord(const std::string& bytes, SRecord& record) {
  if (bytes.compare(0, sizeof kHeader - 1, kHeader) != 0) return false;
  const size_t end = bytes.find("\n\n");
  if (end == std::string::npos) return false;
  std::istringstream header(bytes.substr(sizeof kHeader - 1, end - (sizeof kHeader - 1)));
  std::string word;
  long long pid = 0;
  if (!(header >> word >> pid) || word != "pid") return false;
  if (!(header >> word >> record.start) || word != "start") return false;
  if (!(header >> word) || word != "store") return false;
  header.get();
  std::getline(header, record.store);
  record.pid = static_cast<pid_t>(pid);
  record.text = bytes.substr(end + 2);
  return true;
}

// The record at path, when it is a regular file of a sane size: its bytes and owner.
bool ReadRecordFile(const std::string& path, std::string& bytes, struct stat& info) {
  const int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return false;
  bool read = fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<size_t>(info.st_size) <= kMaxRecord;
  if (read) {
    bytes.assign(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::read(file, &bytes[done], bytes.size() - done);
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    bytes.resize(done);
  }
  close(file);
  return read;
}

// The record's process still runs, is the one that wrote it, and acts as its owner.
bool Current(const SRecord& record, const struct stat& info) {
  unsigned long long start = 0;
  return ProcessStart(record.pid, start) && start == record.start &&
         RunsAs(record.pid, info.st_uid);
}

// The process id in a record's name, and whether the name is a record still being written.
bool NamedProcess(const char* name, pid_t& pid, bool& pending) {
  std::string rest(name);
  if (rest.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return false;
  pending = rest.size() > 4 && rest.compare(rest.size() - 4, 4, kPending) == 0;
  if (pending) rest.resize(rest.size() - 4);
  const size_t dot = rest.rfind('.');
  if (dot == std::string::npos || dot + 1 == rest.size() ||
      rest.find_first_not_of("0123456789", dot + 1) != std::string::npos)
    return false;
  pid = static_cast<pid_t>(std::strtol(rest.c_str() + dot + 1, nullptr, 10));
  return pid > 0;
}

// The record is the file this process wrote: anything else at its name (after a reader
// took it for a dead process's) is replaced, never touched.
bool StillOurs(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

LONG WriteWhole(const std::string& path, const std::string& bytes) {
  const std::string pending = path + kPending;
  int file = -1;
  for (int attempt = 0; attempt < 2 && file < 0; ++attempt) {
    file = open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // One left by an earlier process of this id, or by this one cut short: ours to replace.
    if (file < 0 && errno == EEXIST) unlink(pending.c_str());
  }
  if (file < 0) return FromErrno(errno);
  // Readable by every operator, whatever the process's umask.
  bool written = fchmod(file, 0644) == 0;
  for (size_t done = 0; written && done < bytes.size();) {
    const ssize_t put = write(file, bytes.data() + done, bytes.size() - done);
    written = put > 0;
    if (written) done += static_cast<size_t>(put);
  }
  const int error = errno;
  close(file);
  if (!written || rename(pending.c_str(), path.c_str()) != 0) {
    const int failure = written ? errno : error;
    unlink(pending.c_str());
    return FromErrno(failure);
  }
  return ERROR_SUCCESS;
}

}  // namespace

CStatusBoard& CStatusBoard::Instance() {
  // Never destroyed: a library's exit-time code may still withdraw through it.
  static CStatusBoard* const board = new CStatusBoard;
  return *board;
}

bool CStatusBoard::OwnsPublished() const { return !m_path.empty() && m_publisher == getpid(); }

LONG CStatusBoard::Publish(const char* text, size_t size) {
  if (text == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  if (size > kMaxRecord) return ERROR_INVALID_PARAMETER;
  std::string store;
  if (!ResolvedStore(store)) return ERROR_FILE_NOT_FOUND;
  const pid_t self = getpid();
  std::lock_guard<std::mutex> lock(m_mutex);
  // A process starts once: its start time is read once (again in a child made by fork).
  if (m_startOf != self) {
    if (!ProcessStart(self, m_start)) return ERROR_NOT_SUPPORTED;
    m_startOf = self;
  }
  const std::string path =
      std::string(kFolder) + "/" + kPrefix + StoreKey(store) + "." + std::to_string(self);
  const std::string content = Header(self, m_start, store) + std::string(text, size);

  if (!OwnsPublished()) {
    // A new process, or a child made by fork: what was published is its parent's.
    m_path.clear();
    m_content.clear();
    m_swept = false;
  }
  if (!m_swept) {
    m_swept = true;
    SweepEnded();
  }
  if (path == m_path && content == m_content && StillOurs(path) &&
      utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0)
    return ERROR_SUCCESS;
  const LONG rc = WriteWhole(path, content);
  if (rc != ERROR_SUCCESS) return rc;
  if (!m_path.empty() && m_path != path) unlink(m_path.c_str());
  m_publisher = self;
  m_path = path;
  m_content = content;
  return ERROR_SUCCESS;
}

LONG CStatusBoard::Withdraw() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (OwnsPublished()) unlink(m_path.c_str());
  m_path.clear();
  m_content.clear();
  return ERROR_SUCCESS;
}

void CStatusBoard::SweepEnded() {
  DIR* folder = opendir(kFolder);
  if (folder == nullptr) return;
  while (const dirent* entry = readdir(folder)) {
    pid_t pid = 0;
    bool pending = false;
    if (!NamedProcess(entry->d_name, pid, pending)) continue;
    const std::string path = std::string(kFolder) + "/" + entry->d_name;
    unsigned long long start = 0;
    if (!ProcessStart(pid, start)) {
      unlink(path.c_str());
      continue;
    }
    std::string bytes;
    struct stat info;
    SRecord record;
    // A process id used again since: the record's process has ended.
    if (!pending && ReadRecordFile(path, bytes, info) && ParseRecord(bytes, record) &&
        record.start != start)
      unlink(path.c_str());
  }
  closedir(folder);
}

LONG CStatusBoard::Enumerate(ORVANE_PROCESS_STATUS_CALLBACK callback, void* context) {
  if (callback == nullptr) return ERROR_INVALID_PARAMETER;
  std::string store;
  if (!ResolvedStore(store)) return ERROR_FILE_NOT_FOUND;
  const std::string prefix = std::string(kPrefix) + StoreKey(store) + ".";
  DIR* folder = opendir(kFolder);
  if (folder == nullptr) return ERROR_SUCCESS;  // nobody could publish either
  bool going = true;
  while (going) {
    const dirent* entry = readdir(folder);
    if (entry == nullptr) break;
    pid_t pid = 0;
    bool pending = false;
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0 ||
        !NamedProcess(entry->d_name, pid, pending) || pending)
      continue;
    const std::string path = std::string(kFolder) + "/" + entry->d_name;
    std::string bytes;
    struct stat info;
    SRecord record;
    if (!ReadRecordFile(path, bytes, info) || !ParseRecord(bytes, record) || record.pid != pid ||
        record.store != store)
      continue;
    if (!Current(record, info)) {
      unlink(path.c_str());  // where this user may; others skip it just the same
      continue;
    }
    const uint64_t ticks = kUnixEpochInFileTime +
                           static_cast<uint64_t>(info.st_mtim.tv_sec) * 10000000ULL +
                           static_cast<uint64_t>(info.st_mtim.tv_nsec) / 100;
    ORVANE_PROCESS_STATUS status{};
    status.dwProcessId = static_cast<DWORD>(record.pid);
    status.dwUserId = static_cast<DWORD>(info.st_uid);
    status.ftPublished.dwLowDateTime = static_cast<DWORD>(ticks);
    status.ftPublished.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    status.lpText = record.text.c_str();
    status.cbText = static_cast<DWORD>(record.text.size());
    going = callback(&status, context) != FALSE;
  }
  closedir(folder);
  return ERROR_SUCCESS;
}

}  // namespace orvane_status

WINBASEAPI LONG WINAPI OrvanePublishProcessStatus(LPCSTR lpText, DWORD cbText) {
  return orvane_status::CStatusBoard::Instance().Publish(lpText, cbText);
}

WINBASEAPI LONG WINAPI OrvaneWithdrawProcessStatus(void) {
  return orvane_status::CStatusBoard::Instance().Withdraw();
}

WINBASEAPI LONG WINAPI OrvaneEnumProcessStatus(ORVANE_PROCESS_STATUS_CALLBACK lpCallback,
                                               LPVOID lpContext) {
  return orvane_status::CStatusBoard::Instance().Enumerate(lpCallback, lpContext);
}
