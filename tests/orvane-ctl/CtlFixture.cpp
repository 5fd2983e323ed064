#include "CtlFixture.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/Settings.h"

SyslogSocket::SyslogSocket(const std::string& path) : m_path(path) {
  m_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (m_socket < 0 || path.size() >= sizeof address.sun_path)
    throw std::runtime_error("no socket for " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot bind " + path + ": " + std::strerror(errno));
}

SyslogSocket::~SyslogSocket() {
  close(m_socket);
  unlink(m_path.c_str());
}

std::string SyslogSocket::Received() {
  char datagram[65536];
  ssize_t got;
  while ((got = recv(m_socket, datagram, sizeof datagram, MSG_DONTWAIT)) > 0)
    m_received.append(datagram, static_cast<size_t>(got)).push_back('\n');
  return m_received;
}

RunningLog::RunningLog(const std::vector<std::string>& arguments, const std::string& outputPath,
                       const std::string& user) {
  std::vector<std::string> argv = {BuildPath("bin/orvane-log")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back("-");
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(&arg[0]);
  args.push_back(nullptr);
  const passwd* account = user.empty() ? nullptr : getpwnam(user.c_str());
  if (!user.empty() && account == nullptr) throw std::runtime_error("no user " + user);
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  m_pid = fork();
  if (m_pid == 0) {
    const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0 || dup2(input[0], 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0)
      _exit(126);
    if (account != nullptr && (setgroups(0, nullptr) != 0 || setgid(account->pw_gid) != 0 ||
                               setuid(account->pw_uid) != 0))
      _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  close(input[0]);
  m_input = input[1];
  if (m_pid < 0) throw std::runtime_error("no fork");
}

RunningLog::~RunningLog() {
  if (m_input >= 0) close(m_input);
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
}

void RunningLog::Send(const std::string& line) {
  const std::string text = line + "\n";
  if (write(m_input, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("orvane-log took no input");
}

void RunningLog::Kill(int signal) {
  kill(m_pid, signal);
  waitpid(m_pid, nullptr, 0);
  m_pid = -1;
}

bool Eventually(const std::function<bool()>& condition, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

CtlFixture::CtlFixture() : m_syslog(m_store.Store().File("syslog.sock")) {
  settings::SetString("Software\\Vantrel\\Logging\\EventService", "SocketPath",
                      m_store.Store().File("syslog.sock"));
}

ProcessResult CtlFixture::Ctl(const std::vector<std::string>& arguments,
                              const std::string& input) const {
  std::vector<std::string> argv = {BuildPath("bin/orvane-ctl")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return ProcessRunner().Run(argv, input);
}

ProcessResult CtlFixture::Log(const std::string& application, const std::string& module, int level,
                              const std::string& text) const {
  return ProcessRunner().Run({BuildPath("bin/orvane-log"), "-a", application, "-m", module, "-l",
                              std::to_string(level), text});
}
