// orvane-bench: Google Benchmark's table, then the ratios between its rows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "RatioTable.h"

namespace {

// Removes folder once this process has ended, however it ends: until then a reload thread
// of a server still loaded may make the store in it again.
void RemoveAfterExit(const std::string& folder) {
  int alive[2];
  if (pipe2(alive, O_CLOEXEC) != 0) return;
  const pid_t reaper = fork();
  if (reaper == 0) {
    close(alive[1]);
    char byte;
    while (read(alive[0], &byte, 1) < 0 && errno == EINTR) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    _exit(0);
  }
  // The write end stays open in this process alone, until it ends.
  close(alive[0]);
  if (reaper < 0) close(alive[1]);
}

}  // namespace

int main(int argc, char** argv) {
  // The log registry that the client rows' logger objects make gets a store of its own,
  // never the user's, in a folder of its own: a process running as root refuses a store in
  // a folder that others can write, such as /dev/shm itself.
  if (getenv("ORVANE_REGISTRY") == nullptr) {
    char folder[] = "/dev/shm/orvane-bench-registry-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    RemoveAfterExit(folder);
    setenv("ORVANE_REGISTRY", (std::string(folder) + "/registry.db").c_str(), 1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
