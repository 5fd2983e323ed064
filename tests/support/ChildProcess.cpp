#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace child {

bool Outcome::ExitedWith(int code) const {
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

std::string Outcome::Describe() const {
  if (!ended) return "hung (killed at the deadline)";
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

Outcome Wait(pid_t pid, int deadlineSeconds) {
  Outcome outcome;
  if (pid <= 0) return outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
  for (;;) {
    const pid_t done = waitpid(pid, &outcome.status, WNOHANG);
    if (done == pid) {
      outcome.ended = true;
      return outcome;
    }
    if (done < 0 && errno != EINTR) return outcome;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &outcome.status, 0) < 0 && errno == EINTR) {
  }
  outcome.ended = false;
  return outcome;
}

Outcome RunInChild(const std::function<int()>& body, int deadlineSeconds) {
  const pid_t pid = fork();
  if (pid == 0) {
    int rc = 1;
    try {
      rc = body();
    } catch (...) {
      rc = 99;
    }
    _exit(rc);
  }
  return Wait(pid, deadlineSeconds);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& outputPath) {
  std::vector<std::string> copies(argv);
  std::vector<char*> pointers;
  for (auto& argument : copies) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

Outcome RunProgram(const std::vector<std::string>& argv, int deadlineSeconds,
                   const std::string& outputPath) {
  return Wait(Spawn(argv, outputPath), deadlineSeconds);
}

std::string BuildPath(const std::string& relative) {
  const char* build = std::getenv("ORVANE_BUILD_DIR");
  return std::string(build ? build : ".") + "/" + relative;
}

}  // namespace child
