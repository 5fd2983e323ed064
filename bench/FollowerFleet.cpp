#include "FollowerFleet.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <orvane/platform/kernel.h>

extern char** environ;

namespace {

const int kReadyDeadlineMs = 60000;

// <build>/bin/orvane-bench-follower, beside this program.
std::string FollowerPath() {
  char program[PATH_MAX];
  const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  const std::string path(program, length < sizeof program ? length : 0);
  return path.substr(0, path.rfind('/') + 1) + "orvane-bench-follower";
}

// Ours, with ORVANE_REGISTRY=store when store is not empty.
std::vector<std::string> Environment(const std::string& store) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (store.empty() || std::string(*entry).rfind("ORVANE_REGISTRY=", 0) != 0)
      variables.push_back(*entry);
  if (!store.empty()) variables.push_back("ORVANE_REGISTRY=" + store);
  return variables;
}

}  // namespace

bool CFollowerFleet::Start(int count, const char* mode,
                           const std::function<std::string(int)>& store) {
  Stop();
  const std::string program = FollowerPath();
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> variables = Environment(store ? store(i) : "");
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(&variable[0]);
    envp.push_back(nullptr);
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0) break;
    if (pipe2(output, O_CLOEXEC) != 0) {
      close(input[0]);
      close(input[1]);
      break;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(mode), nullptr};
    SFollower follower;
    const int spawned =
        posix_spawn(&follower.pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    follower.input = input[1];
    follower.output = output[0];
    if (spawned != 0) follower.pid = -1;
    m_followers.push_back(follower);
    if (spawned != 0) break;
  }
  const bool allStarted = Size() == count && m_followers.back().pid > 0;
  const int silent = allStarted ? Collect(
                                      [this](int i, const std::string& line) {
                                        m_followers[i].ready = line;
                                        return line.compare(0, 5, "ready") == 0;
                                      },
                                      kReadyDeadlineMs)
                                : count;
  if (silent == 0) return true;
  Stop();
  return false;
}

void CFollowerFleet::Stop() {
  for (SFollower& follower : m_followers) close(follower.input);
  for (SFollower& follower : m_followers) {
    if (follower.pid > 0) {
      int status = 0;
      waitpid(follower.pid, &status, 0);
    }
    close(follower.output);
  }
  m_followers.clear();
}

void CFollowerFleet::Tell(const char* line) {
  const std::string text = std::string(line) + "\n";
  for (SFollower& follower : m_followers) {
    if (write(follower.input, text.data(), text.size()) < 0) {
      // A follower that has gone answers nothing; Collect reports it.
    }
  }
}

int CFollowerFleet::Collect(const std::function<bool(int, const std::string&)>& take,
                            int deadlineMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  std::vector<bool> answered(m_followers.size(), false);
  size_t left = m_followers.size();
  for (;;) {
    for (size_t i = 0; i < m_followers.size(); ++i) {
      std::string line;
      while (!answered[i] && NextLine(m_followers[i], line)) {
        if (take(static_cast<int>(i), line)) {
          answered[i] = true;
          --left;
        }
      }
    }
    const auto now = std::chrono::steady_clock::now();
    if (left == 0 || now >= deadline) return static_cast<int>(left);
    Receive(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) +
            1);
  }
}

void CFollowerFleet::Receive(int timeoutMs) {
  std::vector<pollfd> descriptors;
  // A follower whose output has ended is left out: its descriptor would stay readable.
  for (const SFollower& follower : m_followers)
    descriptors.push_back({follower.ended ? -1 : follower.output, POLLIN, 0});
  if (poll(descriptors.data(), descriptors.size(), timeoutMs) <= 0) return;
  for (size_t i = 0; i < descriptors.size(); ++i) {
    if (!(descriptors[i].revents & (POLLIN | POLLHUP))) continue;
    char buffer[4096];
    const ssize_t got = read(descriptors[i].fd, buffer, sizeof buffer);
    if (got > 0)
      m_followers[i].pending.append(buffer, static_cast<size_t>(got));
    else
      m_followers[i].ended = true;
  }
}

bool CFollowerFleet::NextLine(SFollower& follower, std::string& line) {
  const size_t end = follower.pending.find('\n');
  if (end == std::string::npos) return false;
  line = follower.pending.substr(0, end);
  follower.pending.erase(0, end + 1);
  return true;
}
