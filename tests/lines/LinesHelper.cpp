// A client of the real server that logs and then meets its end, for the tests of what lines
// survive. The store is the one ORVANE_REGISTRY names, with the settings the test wrote.
//   log COUNT RATE THEN [MARK]  logs COUNT lines "line I" at RATE lines/s, then THEN:
//                               sleep (creates the file MARK and sleeps for good), exit,
//                               SIGTERM, SIGABRT or SIGSEGV
//   pipe                        logs, waits for the write-out, logs again; exit 0 when
//                               SIGPIPE is as it was (default, not pending)
//   handler                     installs a SIGTERM handler first; exit 0 when it stays the
//                               host's and the signals it left alone got Orvane's
//   long GO COUNT LENGTH        once the file GO exists, logs COUNT lines of LENGTH times the
//                               letter of the process (a to z, by its pid)
//   stall SERVER MS             logs into an output nobody reads, so that the writer
//                               stalls, MS milliseconds later releases its logger and unloads
//                               the server; reports how long the unload took, whether
//                               Orvane's threads are gone and whether the server is mapped
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <orvane/ModuleLogger.hpp>

#include "support/InprocServer.h"

namespace {

int LogThen(int count, int rate, const std::string& then, const char* mark) {
  orvane::ComInitializer com;
  orvane::ModuleLogger log("survivor", "Lines");
  if (!log.ok()) return 3;
  const auto step = std::chrono::microseconds(1000000 / rate);
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    log.Log(20, ("line " + std::to_string(i)).c_str());
    next += step;
    std::this_thread::sleep_until(next);
  }
  if (then == "sleep") {
    if (FILE* file = std::fopen(mark, "w")) std::fclose(file);
    for (;;) pause();
  }
  if (then == "SIGTERM") raise(SIGTERM);
  if (then == "SIGABRT") std::abort();
  if (then == "SIGSEGV") *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}

bool SigpipeIsAsItWas() {
  struct sigaction action {};
  sigaction(SIGPIPE, nullptr, &action);
  sigset_t pending;
  sigpending(&pending);
  return action.sa_handler == SIG_DFL && sigismember(&pending, SIGPIPE) == 0;
}

int LogLongLines(const char* go, int count, size_t length) {
  orvane::ComInitializer com;
  orvane::ModuleLogger log("long", "Lines");
  if (!log.ok()) return 3;
  const std::string text(length, static_cast<char>('a' + getpid() % 26));
  while (access(go, F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < count; ++i) log.Log(20, text.c_str());
  return 0;
}

int WriteIntoClosedPipe() {
  orvane::ComInitializer com;
  orvane::ModuleLogger log("piper", "Lines");
  if (!log.ok()) return 3;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) log.Log(20, "into a pipe nobody reads");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return SigpipeIsAsItWas() ? 0 : 4;
}

void OnHostSignal(int) {}

int KeepHostHandler() {
  struct sigaction host {};
  host.sa_handler = &OnHostSignal;
  sigaction(SIGTERM, &host, nullptr);
  orvane::ComInitializer com;
  orvane::ModuleLogger log("handler", "Lines");
  if (!log.ok()) return 3;
  log.Log(20, "registry started");
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  if (now.sa_handler != &OnHostSignal) return 4;
  struct sigaction interrupt {};
  sigaction(SIGINT, nullptr, &interrupt);
  return interrupt.sa_handler != SIG_DFL ? 0 : 5;
}

bool ThreadNamed(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string threadName;
    if (std::getline(comm, threadName) && threadName == name) return true;
  }
  return false;
}

bool OrvaneThreadListed() { return ThreadNamed("OrvaneWriter") || ThreadNamed("ThreadRun"); }

int StallThenUnload(const char* server, int waitMs) {
  orvane::ComInitializer com;
  {
    orvane::ModuleLogger log("staller", "Lines");
    if (!log.ok()) return 3;
    // Nearly what the pipe and the queue hold together: the writer stalls, the caller never
    // waits for room.
    const std::string text(1000, 's');
    for (int i = 0; i < 900; ++i) log.Log(20, text.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  }
  const auto start = std::chrono::steady_clock::now();
  CoFreeUnusedLibraries();
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A thread signals its end as its last act: the kernel may list it a moment longer.
  const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (OrvaneThreadListed() && std::chrono::steady_clock::now() < settled)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool threadsGone = !OrvaneThreadListed();
  const bool mapped = inproc::IsLoaded(server);
  std::fprintf(stderr, "%.1f %s %s\n", seconds, threadsGone ? "gone" : "running",
               mapped ? "mapped" : "unmapped");
  // The pipe drains now: nothing may run in code that is gone.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "log" && argc >= 5)
    return LogThen(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argc > 5 ? argv[5] : "");
  if (mode == "long" && argc > 4)
    return LogLongLines(argv[2], std::atoi(argv[3]), static_cast<size_t>(std::atol(argv[4])));
  if (mode == "pipe") return WriteIntoClosedPipe();
  if (mode == "handler") return KeepHostHandler();
  if (mode == "stall" && argc > 3) return StallThenUnload(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "lines-helper: bad usage\n");
  return 2;
}
