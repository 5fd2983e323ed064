#include "support/Rsyslog.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

const char kRsyslogd[] = "/usr/sbin/rsyslogd";

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

}  // namespace

CRsyslog::CRsyslog(Input input) : m_input(input) {
  char pattern[] = "/tmp/orvane-rsyslog-XXXXXX";
  if (mkdtemp(pattern) != nullptr) m_directory = pattern;
  m_socketPath = m_directory + "/log.sock";
  m_outputPath = m_directory + "/messages.log";
}

CRsyslog::~CRsyslog() {
  Stop();
  if (!m_directory.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
  }
}

std::string CRsyslog::Configuration() const {
  std::string text = "global(workDirectory=\"" + m_directory + "\" maxMessageSize=\"64k\")\n";
  if (m_input == Input::kDebianDefault) {
    text += "module(load=\"imuxsock\" SysSock.Name=\"" + m_socketPath + "\")\n";
  } else {
    text +=
        "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
        "input(type=\"imuxsock\" Socket=\"" +
        m_socketPath + "\" UseSpecialParser=\"off\" RateLimit.Interval=\"0\")\n";
  }
  if (!m_rules.empty()) return text + m_rules;
  const char* fields = m_input == Input::kDebianDefault
                           ? "%syslogseverity% %programname% %app-name% %procid% %msg%"
                           : "%syslogseverity% %app-name% %procid% %structured-data% %msg%";
  return text + "template(name=\"fields\" type=\"string\" string=\"" + fields + "\\n\")\n" +
         "if $inputname == \"imuxsock\" then {\n"
         "  action(type=\"omfile\" file=\"" +
         m_outputPath +
         "\" template=\"fields\")\n"
         "}\n";
}

pid_t CRsyslog::StartDaemon(const std::string& configuration, const std::string& directory,
                            const std::string& readyPath, std::string* error) {
  if (access(kRsyslogd, X_OK) != 0) {
    *error = std::string(kRsyslogd) + " is not installed";
    return -1;
  }
  const std::string configPath = directory + "/rsyslog.conf";
  const std::string pidPath = directory + "/rsyslogd.pid";
  {
    std::ofstream config(configPath);
    config << configuration;
    if (!config) {
      *error = "cannot write " + configPath;
      return -1;
    }
  }
  if (!readyPath.empty()) unlink(readyPath.c_str());
  unlink(pidPath.c_str());
  std::string arguments[] = {kRsyslogd, "-n", "-f", configPath, "-i", pidPath};
  char* argv[] = {arguments[0].data(),
                  arguments[1].data(),
                  arguments[2].data(),
                  arguments[3].data(),
                  arguments[4].data(),
                  arguments[5].data(),
                  nullptr};
  pid_t pid = -1;
  // posix_spawn rather than fork: the test may already run threads.
  if (posix_spawn(&pid, kRsyslogd, nullptr, nullptr, argv, environ) != 0) {
    *error = "cannot start rsyslogd";
    return -1;
  }
  const std::string& awaited = readyPath.empty() ? pidPath : readyPath;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Exists(awaited)) return pid;
    int exitStatus = 0;
    if (waitpid(pid, &exitStatus, WNOHANG) == pid) {
      *error = "rsyslogd exited at start (status " + std::to_string(exitStatus) + ")";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  *error = "rsyslogd made no " + awaited + " in time";
  EndDaemon(pid, SIGKILL);
  return -1;
}

void CRsyslog::EndDaemon(pid_t pid, int signalNumber) {
  if (pid <= 0) return;
  kill(pid, signalNumber);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool CRsyslog::Start() {
  if (m_directory.empty()) {
    m_error = "no temporary directory";
    return false;
  }
  m_pid = StartDaemon(Configuration(), m_directory, m_socketPath, &m_error);
  return m_pid > 0;
}

void CRsyslog::Kill() {
  EndDaemon(m_pid, SIGKILL);
  m_pid = -1;
}

void CRsyslog::Stop() {
  EndDaemon(m_pid, SIGTERM);
  m_pid = -1;
}

std::vector<std::string> CRsyslog::Lines() const {
  std::vector<std::string> lines;
  std::ifstream file(m_outputPath);
  std::string line;
  // A line still being written has no newline yet: leave it for the next look.
  while (std::getline(file, line)) {
    if (file.eof()) break;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> CRsyslog::WaitForLines(size_t count, int deadlineSeconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
  std::vector<std::string> lines = Lines();
  while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lines = Lines();
  }
  return lines;
}
