// What lines survive and when they arrive: a kill after a quiet second, fatal signals with
// and without a handler of the host's, readers that have gone or take nothing, and a log
// file rotated away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileLogLines.h"
#include "support/Files.h"
#include "support/InprocServer.h"
#include "support/Settings.h"
#include "support/TempStore.h"

extern char** environ;

namespace {

std::string ServerPath() { return child::BuildPath("lib/liborvane.so"); }
std::string Helper() { return child::BuildPath("tests/lines-helper"); }

// Starts the helper with standard output and error on fd (-1: inherited).
pid_t SpawnHelper(const std::vector<std::string>& arguments, int fd = -1) {
  std::vector<std::string> argv = {Helper()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (auto& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  }
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

bool WaitForFile(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class LinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(inproc::Register(ServerPath()), S_OK);
    settings::SetDword(settings::ApplicationKey("Lines"), "DefaultLogLevel", 35);
  }
  void UseFile() {
    settings::SetDword(settings::ApplicationKey("Lines"), "OutputLoggerType", 3);
    settings::SetString(settings::ApplicationKey("Lines"), "OutputFilename", m_log);
  }
  int LinesLogged() {
    int count = 0;
    for (const auto& line : filelog::Read(m_log).lines)
      if (line.text.rfind("line ", 0) == 0) ++count;
    return count;
  }

  TempStore m_store;
  const std::string m_log = m_store.File("lines.log");
};

// A process killed outright loses at most the lines of its last write-out period: here, with
// the kill a second after the last line, none. The reload period (30 s) never comes.
TEST_F(LinesTest, KillASecondAfterTheLastLineLosesNothing) {
  UseFile();
  const std::string mark = m_store.File("logged");
  const pid_t pid = SpawnHelper({"log", "500", "100", "sleep", mark});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForFile(mark, 60));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  kill(pid, SIGKILL);
  const child::Outcome outcome = child::Wait(pid, 30);
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(LinesLogged(), 500);
  EXPECT_TRUE(filelog::Read(m_log).bad.empty());
}

// A fatal signal with no handler of the host's: every line logged before it is in the file,
// and the process ends by that signal, as it would without Orvane.
TEST_F(LinesTest, FatalSignalsWriteOutEveryLineAndKeepTheirStatus) {
  UseFile();
  for (const auto& [name, signal] : {std::pair<const char*, int>{"SIGTERM", SIGTERM},
                                     {"SIGABRT", SIGABRT},
                                     {"SIGSEGV", SIGSEGV}}) {
    SCOPED_TRACE(name);
    // A sanitizer's runtime handles SIGSEGV itself, in the helper as in this process: a
    // handler of the host's, which Orvane leaves alone.
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    std::remove(m_log.c_str());
    const child::Outcome outcome = child::Wait(SpawnHelper({"log", "300", "2000", name}), 60);
    ASSERT_TRUE(outcome.ended);
    ASSERT_TRUE(WIFSIGNALED(outcome.status)) << outcome.Describe();
    EXPECT_EQ(WTERMSIG(outcome.status), signal);
    EXPECT_EQ(LinesLogged(), 300);
    EXPECT_TRUE(filelog::Read(m_log).bad.empty());
  }
}

TEST_F(LinesTest, FlushOnFatalSignalZeroLeavesTheSignalsAlone) {
  UseFile();
  settings::SetDword(settings::kRoot, "FlushOnFatalSignal", 0);
  const child::Outcome outcome = child::Wait(SpawnHelper({"log", "20", "2000", "SIGTERM"}), 60);
  settings::DeleteValue(settings::kRoot, "FlushOnFatalSignal");
  ASSERT_TRUE(outcome.ended);
  ASSERT_TRUE(WIFSIGNALED(outcome.status)) << outcome.Describe();
  EXPECT_EQ(WTERMSIG(outcome.status), SIGTERM);
  EXPECT_LT(LinesLogged(), 20);  // the queued lines went with the process
}

TEST_F(LinesTest, AHandlerOfTheHostsIsLeftInPlace) {
  UseFile();
  const child::Outcome outcome = child::Wait(SpawnHelper({"handler"}), 60);
  EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
}

// Console (1) and debugger output (4) into a pipe whose reader has gone: the lines are lost
// and the process runs on, with SIGPIPE as it found it.
TEST_F(LinesTest, AClosedPipeLeavesTheProcessRunning) {
  for (DWORD type : {1u, 4u}) {
    SCOPED_TRACE(type);
    settings::SetDword(settings::ApplicationKey("Lines"), "OutputLoggerType", type);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    const pid_t pid = SpawnHelper({"pipe"}, pipeEnds[1]);
    close(pipeEnds[1]);
    const child::Outcome outcome = child::Wait(pid, 60);
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
  }
}

// Standard output into a pipe that nobody reads until the unload is over. A write stalled
// for a stall period pins the module: the unload leaves it, and its threads, in place. A
// write that has only just stalled is given up: the unload stops the threads in its bound
// and the module goes. Either way the process runs on when the pipe drains.
TEST_F(LinesTest, AnUnloadAfterAStalledWriteNeverPullsCodeFromUnderAThread) {
  settings::SetDword(settings::ApplicationKey("Lines"), "OutputLoggerType", 1);
  const struct {
    const char* label;
    const char* waitMs;
    const char* expected;  // threads, module
  } cases[] = {
      {"stalled for longer than a stall period", "2500", "running mapped"},
      {"stalled just before the unload", "100", "gone unmapped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const std::string report = m_store.File("stall.out");
    const int reportFd = open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv = {Helper(), "stall", ServerPath(), c.waitMs};
    std::vector<char*> pointers;
    for (auto& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, reportFd, STDERR_FILENO);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    close(reportFd);
    for (int i = 0; i < 6000 && files::ReadFile(report).find('\n') == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::thread drain([&] {
      char buffer[65536];
      while (read(pipeEnds[0], buffer, sizeof buffer) > 0) {
      }
    });
    const child::Outcome outcome = child::Wait(pid, 120);
    drain.join();
    close(pipeEnds[0]);
    const std::string said = files::ReadFile(report);
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe() << "\n" << said;
    EXPECT_NE(said.find(c.expected), std::string::npos) << said;
    EXPECT_LT(std::atof(said.c_str()), 15.0) << said;  // one bounded wait
  }
}

// Processes appending long lines to one file at once, shorter than a buffer chunk and longer:
// each line reaches the file in one write, so no other line lands inside it.
TEST_F(LinesTest, ProcessesAppendingLongLinesLeaveOnlyWholeLines) {
  UseFile();
  const struct {
    int count;
    size_t length;
  } cases[] = {{20, 70000}, {8, 300000}};
  constexpr int kProcesses = 8;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string go = m_store.File("go-" + std::to_string(c.length));
    std::vector<pid_t> pids;
    for (int i = 0; i < kProcesses; ++i)
      pids.push_back(SpawnHelper({"long", go, std::to_string(c.count), std::to_string(c.length)}));
    files::WriteFile(go, "");
    for (pid_t pid : pids) EXPECT_TRUE(child::Wait(pid, 120).ExitedWith(0));
    const filelog::Contents file = filelog::Read(m_log);
    EXPECT_TRUE(file.bad.empty()) << file.bad.size() << " torn lines";
    int whole = 0;
    for (const auto& line : file.lines) {
      const bool oneLetter = line.text.find_first_not_of(line.text[0]) == std::string::npos;
      if (line.text.size() == c.length && oneLetter) ++whole;
    }
    EXPECT_EQ(whole, kProcesses * c.count);
    unlink(m_log.c_str());
  }
}

// Debian's logrotate, configured without copytruncate, renames the file and makes a new one;
// the process goes on in the new file, with its numbering.
TEST_F(LinesTest, LogrotateWithoutCopytruncateIsFollowed) {
  if (access("/usr/sbin/logrotate", X_OK) != 0) GTEST_SKIP() << "logrotate is not installed";
  UseFile();
  const std::string mark = m_store.File("logged");
  const pid_t pid = SpawnHelper({"log", "40", "20", "sleep", mark});
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const std::string config = m_store.File("logrotate.conf");
  files::WriteFile(config, m_log + " {\n  rotate 2\n  create\n  nocompress\n  missingok\n}\n");
  const std::string command =
      "/usr/sbin/logrotate -f -s " + m_store.File("logrotate.state") + " " + config;
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(WaitForFile(mark, 60));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGKILL);
  child::Wait(pid, 30);

  const filelog::Contents rotated = filelog::Read(m_log + ".1");
  const filelog::Contents current = filelog::Read(m_log);
  ASSERT_FALSE(rotated.lines.empty());
  ASSERT_FALSE(current.lines.empty());
  // Every line once, numbers going on from the rotated file into the new one.
  std::vector<long long> numbers;
  int logged = 0;
  for (const auto* part : {&rotated, &current}) {
    for (const auto& line : part->lines) {
      numbers.push_back(line.number);
      if (line.text.rfind("line ", 0) == 0) ++logged;
    }
  }
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
  EXPECT_EQ(logged, 40);
}

}  // namespace
