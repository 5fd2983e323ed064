/*
 * Starts child processes with posix_spawn and gives tests the means to signal, end and await them.
 * Start first ends the previous child, then builds environment, arguments and descriptors for the
 * new one; Kill reaps the child and closes the test's pipe ends, so an object holds at most one
 * child at a time.
 */
#include "Spawned.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

bool CSpawned::Start(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env, const std::string& logFile,
                     bool pipe) {
  Kill();
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Inherited variables that env sets anew are left out, so that no name appears twice.
    if (env.count(text.substr(0, text.find('='))) == 0) variables.push_back(text);
  }
  for (const auto& variable : env) variables.push_back(variable.first + "=" + variable.second);
  std::vector<char*> envp;
  // Pointers are taken only once the vector is complete, as its growth would move the strings.
  for (std::string& variable : variables) envp.push_back(&variable[0]);
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  // Close-on-exec keeps these ends out of other children; a stray copy of the write end would keep
  // a probe from seeing its input close. The dup2 copies below stay open.
  if (pipe && (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (pipe) {
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  }
  // There is no search of PATH, so argv must start with a path to the program.
  const int rc = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (pipe) {
    close(input[0]);
    close(output[1]);
    m_input = input[1];
    m_output = output[0];
  }
  if (rc != 0) m_pid = -1;
  return rc == 0;
}

void CSpawned::Signal(int number) const {
  if (m_pid > 0) kill(m_pid, number);
}

void CSpawned::Kill() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  m_pid = -1;
  for (int* fd : {&m_input, &m_output}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool CSpawned::Running() const {
  int status = 0;
  return m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == 0;
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // Port 0 lets the kernel choose, and getsockname reads its choice; 0 is returned on failure.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

bool WaitUntil(int deadlineMs, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    // Asked before the clock is read, so done runs at least once, even with a deadline of 0.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
