// The routine run before a fatal signal ends the process: each case in a child, which the
// signal ends.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <orvane/platform/output.h>

#include "support/ChildProcess.h"

namespace {

int g_reportFd = -1;

void WINAPI Report(void* context) {
  const char* text = static_cast<const char*>(context);
  ssize_t ignored = write(g_reportFd, text, strlen(text));
  (void)ignored;
}

// A second fatal signal while the routine runs. Raised rather than a null store, which a
// sanitizer's own checks and handlers would take over and end with an exit status instead.
void WINAPI FailAgain(void*) { raise(SIGABRT); }

void OnHostSignal(int) {}

bool HandledBySomeoneElse(int signal) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL;
}

// Runs body in a child with the report pipe; what the routine wrote, and how the child ended.
std::string RunReporting(const std::function<int()>& body, child::Outcome* outcome) {
  int ends[2];
  if (pipe(ends) != 0) return "(no pipe)";
  *outcome = child::RunInChild(
      [&] {
        close(ends[0]);
        g_reportFd = ends[1];
        return body();
      },
      30);
  close(ends[1]);
  std::string reported;
  char buffer[256];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
    reported.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  return reported;
}

TEST(FatalSignals, TheRoutineRunsAndTheProcessEndsByTheSignal) {
  const struct {
    int signal;
    void (*send)();
  } cases[] = {
      {SIGTERM, [] { raise(SIGTERM); }},
      {SIGABRT, [] { std::abort(); }},
      {SIGSEGV, [] { *static_cast<volatile int*>(nullptr) = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    // A sanitizer's runtime handles SIGSEGV itself: a handler of the host's, left alone.
    if (HandledBySomeoneElse(c.signal)) continue;
    child::Outcome outcome;
    const std::string reported = RunReporting(
        [&] {
          OrvaneSetFatalSignalRoutine(&Report, const_cast<char*>("ran"));
          c.send();
          return 7;
        },
        &outcome);
    EXPECT_EQ(reported, "ran");
    ASSERT_TRUE(outcome.ended);
    ASSERT_TRUE(WIFSIGNALED(outcome.status)) << outcome.Describe();
    EXPECT_EQ(WTERMSIG(outcome.status), c.signal);
  }
}

TEST(FatalSignals, ASecondSignalInsideTheRoutineEndsTheProcessAtOnce) {
  child::Outcome outcome;
  RunReporting(
      [] {
        OrvaneSetFatalSignalRoutine(&FailAgain, nullptr);
        raise(SIGTERM);
        return 7;
      },
      &outcome);
  ASSERT_TRUE(outcome.ended) << outcome.Describe();
  EXPECT_TRUE(WIFSIGNALED(outcome.status)) << outcome.Describe();
}

// A handler the host installed first is kept; one it installs later replaces the routine and
// is kept when the routine is removed, while the signals still the routine's get their
// default back.
TEST(FatalSignals, TheHostsHandlersAreLeftInPlace) {
  child::Outcome outcome;
  RunReporting(
      [] {
        struct sigaction host {};
        host.sa_handler = &OnHostSignal;
        sigaction(SIGHUP, &host, nullptr);
        OrvaneSetFatalSignalRoutine(&Report, const_cast<char*>("ran"));
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        if (now.sa_handler != &OnHostSignal) return 1;
        sigaction(SIGTERM, nullptr, &now);
        if ((now.sa_flags & SA_SIGINFO) == 0) return 2;  // the routine's handler is in place
        sigaction(SIGINT, &host, nullptr);
        OrvaneSetFatalSignalRoutine(nullptr, nullptr);
        sigaction(SIGINT, nullptr, &now);
        if (now.sa_handler != &OnHostSignal) return 3;
        sigaction(SIGTERM, nullptr, &now);
        if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL) return 4;
        return 0;
      },
      &outcome);
  EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
}

}  // namespace
