#include "support/Journald.h"

#include "support/JournalFields.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

const char kJournald[] = "/lib/systemd/systemd-journald";
const char kJournalctl[] = "/bin/journalctl";

std::atomic<int> g_instances{0};

// The program's standard output; stderr goes to /dev/null.
std::string Output(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> pointers;
  std::vector<std::string> copies = argv;
  for (std::string& argument : copies) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string output;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  if (spawned == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return output;
}

}  // namespace

CJournald::CJournald()
    : m_namespace("orvane-test-" + std::to_string(getpid()) + "-" + std::to_string(++g_instances)),
      m_runtimeDirectory("/run/systemd/journal." + m_namespace),
      m_socketPath(m_runtimeDirectory + "/socket") {}

CJournald::~CJournald() {
  Stop();
  RemoveFiles();
}

bool CJournald::Start() {
  if (access(kJournald, X_OK) != 0 || access(kJournalctl, X_OK) != 0) {
    m_error = std::string(kJournald) + " or " + kJournalctl + " is missing (package systemd)";
    return false;
  }
  std::string arguments[] = {kJournald, m_namespace};
  char* argv[] = {arguments[0].data(), arguments[1].data(), nullptr};
  if (posix_spawn(&m_pid, kJournald, nullptr, nullptr, argv, environ) != 0) {
    m_pid = -1;
    m_error = "cannot start systemd-journald";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    struct stat status {};
    if (stat(m_socketPath.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) return true;
    int exitStatus = 0;
    if (waitpid(m_pid, &exitStatus, WNOHANG) == m_pid) {
      m_pid = -1;
      m_error = "systemd-journald exited at start (status " + std::to_string(exitStatus) + ")";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  m_error = "systemd-journald made no socket in time";
  return false;
}

void CJournald::Stop() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
}

void CJournald::RemoveFiles() const {
  std::error_code ignored;
  std::filesystem::remove_all(m_runtimeDirectory, ignored);
  // The journal files, <machine-id>.NAME, go where the machine's own go: to the persistent
  // folder if it exists, else to the volatile one.
  for (const char* folder : {"/run/log/journal", "/var/log/journal"}) {
    for (const auto& item : std::filesystem::directory_iterator(folder, ignored)) {
      const std::string name = item.path().filename().string();
      if (name.size() > m_namespace.size() &&
          name.compare(name.size() - m_namespace.size() - 1, std::string::npos,
                       "." + m_namespace) == 0) {
        std::filesystem::remove_all(item.path(), ignored);
      }
    }
  }
}

std::vector<JournalEntry> CJournald::Entries(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {kJournalctl, "--namespace=" + m_namespace, "--no-pager", "-o",
                                   "export"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::string exported = Output(argv);
  std::vector<JournalEntry> entries;
  for (size_t at = 0; at < exported.size();) {
    const JournalFields fields = ReadJournalFields(exported, &at);
    if (!fields.empty()) entries.emplace_back(fields.begin(), fields.end());
  }
  return entries;
}

std::vector<JournalEntry> CJournald::WaitForEntries(size_t count,
                                                    const std::vector<std::string>& arguments,
                                                    int deadlineSeconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
  std::vector<JournalEntry> entries = Entries(arguments);
  while (entries.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    entries = Entries(arguments);
  }
  return entries;
}

std::string CJournald::Show(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {kJournalctl, "--namespace=" + m_namespace, "--no-pager"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Output(argv);
}
