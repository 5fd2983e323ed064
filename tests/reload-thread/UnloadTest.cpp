#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform-kernel/ProcTask.h"
#include "support/InprocServer.h"

extern char** environ;

namespace {

// Each load starts a reload thread with back-to-back passes; each unload must stop and
// join it from the library destructor, under the loader's lock, and really unmap the code.
TEST(ReloadThreadUnload, LoadAndUnloadTwoHundredTimes) {
  int threadsBefore = testing_proc::ThreadCount();
  for (int round = 0; round < 200; ++round) {
    void* probe = dlopen(RELOAD_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    auto passes = reinterpret_cast<int (*)()>(dlsym(probe, "ProbePasses"));
    ASSERT_NE(passes, nullptr);
    ASSERT_TRUE(testing_proc::Eventually([&] { return passes() >= 1; }));
    ASSERT_EQ(dlclose(probe), 0) << "round " << round;
    ASSERT_FALSE(inproc::IsLoaded(RELOAD_PROBE_PATH))
        << "the probe stayed loaded in round " << round;
  }
  EXPECT_TRUE(
      testing_proc::Eventually([&] { return testing_proc::ThreadCount() <= threadsBefore; }));
}

// exit() while the reload thread is in the middle of a pass: the destructor's Stop waits for
// that pass and one more, and the process ends cleanly.
TEST(ReloadThreadUnload, ExitDuringAPassEndsCleanly) {
  for (int round = 0; round < 10; ++round) {
    char* const argv[] = {const_cast<char*>(RELOAD_EXIT_HELPER_PATH), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, RELOAD_EXIT_HELPER_PATH, nullptr, nullptr, argv, environ), 0);
    int status = -1;
    bool ended =
        testing_proc::Eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the process hung at exit in round " << round;
    ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
  }
}

}  // namespace
