// orvane-bench-follower: a process that uses Orvane, for the follow and idle benchmarks.
//
//   orvane-bench-follower follow: prints "ready S", S 1 when level 30 of module "probe" of
//     application "Follow" is suppressed and 0 when not; then checks every millisecond and
//     prints "T S" (T: CLOCK_MONOTONIC in ns) each time S changes; ends when stdin closes.
//   orvane-bench-follower idle: prints "ready", then for each line read prints the CPU time
//     the process has used (ns); ends when stdin closes.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <orvane/ModuleLogger.hpp>

namespace {

long long Nanoseconds(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

int Follow(const orvane::ModuleLogger& logger) {
  bool suppressed = logger.IsSuppressed(30);
  std::printf("ready %d\n", suppressed);
  std::fflush(stdout);
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  for (;;) {
    if (poll(&input, 1, 1) > 0) return 0;  // the driver closed stdin: done
    if (logger.IsSuppressed(30) == suppressed) continue;
    suppressed = !suppressed;
    std::printf("%lld %d\n", Nanoseconds(CLOCK_MONOTONIC), suppressed);
    std::fflush(stdout);
  }
}

int Idle() {
  std::printf("ready\n");
  std::fflush(stdout);
  char line[16];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    std::printf("%lld\n", Nanoseconds(CLOCK_PROCESS_CPUTIME_ID));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool follow = argc == 2 && std::strcmp(argv[1], "follow") == 0;
  if (!follow && !(argc == 2 && std::strcmp(argv[1], "idle") == 0)) {
    std::fprintf(stderr, "usage: orvane-bench-follower follow|idle\n");
    return 2;
  }
  orvane::ComInitializer com;
  orvane::ModuleLogger logger("probe", "Follow");
  if (!logger.ok()) {
    std::fprintf(stderr, "orvane-bench-follower: no logger (0x%08x)\n",
                 static_cast<unsigned>(logger.status()));
    return 1;
  }
  return follow ? Follow(logger) : Idle();
}
