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

std::string Configuration(const std::string& directory, const std::string& socket,
                          const std::string& output) {
  return "global(workDirectory=\"" + directory + "\" maxMessageSize=\"64k\")\n"
         "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
         "input(type=\"imuxsock\" Socket=\"" + socket +
         "\" UseSpecialParser=\"off\" RateLimit.Interval=\"0\")\n"
         "template(name=\"fields\" type=\"string\" string=\"%syslogseverity% %app-name% "
         "%procid% %structured-data% %msg%\\n\")\n"
         "if $inputname == \"imuxsock\" then {\n"
         "  action(type=\"omfile\" file=\"" + output + "\" template=\"fields\")\n"
         "}\n";
}

}  // namespace

CRsyslog::CRsyslog() {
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

bool CRsyslog::Start() {
  if (m_directory.empty()) {
    m_error = "no temporary directory";
    return false;
  }
  if (access(kRsyslogd, X_OK) != 0) {
    m_error = std::string(kRsyslogd) + " is not installed";
    return false;
  }
  const std::string configPath = m_directory + "/rsyslog.conf";
  const std::string pidPath = m_directory + "/rsyslogd.pid";
  {
    std::ofstream config(configPath);
    config << Configuration(m_directory, m_socketPath, m_outputPath);
    if (!config) {
      m_error = "cannot write " + configPath;
      return false;
    }
  }
  unlink(m_socketPath.c_str());
  unlink(pidPath.c_str());
  std::string arguments[] = {kRsyslogd, "-n", "-f", configPath, "-i", pidPath};
  char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                  arguments[3].data(), arguments[4].data(), arguments[5].data(), nullptr};
  // posix_spawn rather than fork: the test may already run threads.
  if (posix_spawn(&m_pid, kRsyslogd, nullptr, nullptr, argv, environ) != 0) {
    m_pid = -1;
    m_error = "cannot start rsyslogd";
    return false;
  }
  return WaitForSocket(60);
}

bool CRsyslog::WaitForSocket(int deadlineSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    struct stat status{};
    if (stat(m_socketPath.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) return true;
    int exitStatus = 0;
    if (waitpid(m_pid, &exitStatus, WNOHANG) == m_pid) {
      m_pid = -1;
      m_error = "rsyslogd exited at start (status " + std::to_string(exitStatus) + ")";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  m_error = "rsyslogd made no socket in time";
  End(SIGKILL);
  return false;
}

void CRsyslog::End(int signalNumber) {
  if (m_pid <= 0) return;
  kill(m_pid, signalNumber);
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
}

void CRsyslog::Kill() { End(SIGKILL); }

void CRsyslog::Stop() { End(SIGTERM); }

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
