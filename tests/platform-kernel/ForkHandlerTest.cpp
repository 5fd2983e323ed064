// OrvaneRegisterForkHandlers: the order of the handlers, the platform's own after a caller's
// prepare, and a server's handlers gone with the server. Each case runs in a child process,
// so what it registers stays there, and a hang or a crash fails only that case.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <orvane/platform/kernel.h>

#include "support/ChildProcess.h"

namespace {

constexpr int kDeadlineSeconds = 20;

std::string g_calls;

// Forks; the child returns inChild's result. The exit status, -1 when it did not exit.
int ForkAndWait(int (*inChild)()) {
  const pid_t pid = fork();
  if (pid == 0) _exit(inChild());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool CallsWere(const char* expected) {
  if (g_calls == expected) return true;
  std::fprintf(stderr, "handlers ran as \"%s\", not \"%s\"\n", g_calls.c_str(), expected);
  return false;
}

// Makes a handle in each prepare handler: that would never return once the platform's own
// prepare had locked its handle table.
void UseHandleTable() { CloseHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr)); }
void PrepareFirst() {
  UseHandleTable();
  g_calls += "prepare1 ";
}
void PrepareSecond() {
  UseHandleTable();
  g_calls += "prepare2 ";
}
void ParentFirst() { g_calls += "parent1 "; }
void ParentSecond() { g_calls += "parent2 "; }
void ChildFirst() { g_calls += "child1 "; }
void ChildSecond() { g_calls += "child2 "; }

TEST(ForkHandlers, RunInPthreadAtforkOrderBeforeThePlatformLocksItsOwn) {
  const child::Outcome outcome = child::RunInChild(
      [] {
        if (!OrvaneRegisterForkHandlers(&PrepareFirst, &ParentFirst, &ChildFirst) ||
            !OrvaneRegisterForkHandlers(&PrepareSecond, &ParentSecond, &ChildSecond))
          return 10;
        const int child =
            ForkAndWait([] { return CallsWere("prepare2 prepare1 child1 child2 ") ? 0 : 11; });
        if (child != 0) return child;
        return CallsWere("prepare2 prepare1 parent1 parent2 ") ? 0 : 12;
      },
      kDeadlineSeconds);
  EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
}

TEST(ForkHandlers, NoHandlerAtAllIsRefused) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(OrvaneRegisterForkHandlers(nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

typedef int (*CountFunction)();

TEST(ForkHandlers, GoWithTheServerThatRegisteredThem) {
  const child::Outcome outcome = child::RunInChild(
      [] {
        HMODULE server = LoadLibraryA(FORK_TEST_SERVER);
        if (server == nullptr) return 20;
        auto prepared =
            reinterpret_cast<CountFunction>(GetProcAddress(server, "ForkTestServerPrepareCount"));
        if (prepared == nullptr) return 21;
        if (ForkAndWait([] { return 0; }) != 0 || prepared() != 1) return 22;
        if (!FreeLibrary(server)) return 23;
        char path[4096];
        // Still mapped, the case would prove nothing.
        if (GetModuleFileNameA(server, path, sizeof path) != 0) return 24;
        // A handler left behind would be called where nothing is mapped any more.
        return ForkAndWait([] { return 0; }) == 0 ? 0 : 25;
      },
      kDeadlineSeconds);
  EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
}

}  // namespace
