// orvane-bench-follower: a process that uses Orvane, for the follow and idle benchmarks.
//
//   orvane-bench-follower follow: prints "ready S", S 1 when level 30 of module "probe" of
//     application "Follow" is suppressed and 0 when not; then checks every millisecond and
//     prints "T S" (T: CLOCK_MONOTONIC in ns) each time S changes; ends when stdin closes.
//   orvane-bench-follower idle: prints "ready", then for each line read prints the CPU time
//     the process has used (ns); ends when stdin closes.
//   orvane-bench-follower visible:APPLICATION:console|debug|FILE: as application APPLICATION
//     (whose output the driver has set), with standard output or error on a pipe of its own
//     or reading FILE, logs 20 lines at 10 lines/s once 1 s old and again once 60 s old, and
//     prints "AGE P50 P99 MAX": the milliseconds from Log's return until the line could be
//     read; then "done".
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

constexpr int kVisibleLines = 20;
constexpr int kAges[] = {1, 60};

// Reads what the output makes readable and notes when each "visible N" line's end came.
void ReadArrivals(int fd, bool file, std::atomic<long long>* arrivals,
                  const std::atomic<bool>& stop) {
  std::string pending;
  char buffer[65536];
  while (!stop.load()) {
    if (!file) {
      pollfd readable = {fd, POLLIN, 0};
      if (poll(&readable, 1, 100) <= 0) continue;
    }
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      if (!file) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // a file: poll its end
      continue;
    }
    const long long now = Nanoseconds(CLOCK_MONOTONIC);
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const size_t mark = pending.rfind("visible ", end);
      if (mark == std::string::npos) continue;
      const int index = std::atoi(pending.c_str() + mark + 8);
      if (index >= 0 && index < kVisibleLines * 2) arrivals[index].store(now);
    }
  }
}

int Visible(const char* applicationAndOutput) {
  const long long start = Nanoseconds(CLOCK_MONOTONIC);
  const char* output = std::strchr(applicationAndOutput, ':');
  if (output == nullptr) return 2;
  const std::string application(applicationAndOutput, output++);
  // The driver's pipe, kept apart from the standard descriptor the output may take.
  FILE* report = fdopen(dup(STDOUT_FILENO), "w");
  const bool file = std::strcmp(output, "console") != 0 && std::strcmp(output, "debug") != 0;
  int readFd = -1;
  if (!file) {
    int ends[2];
    if (report == nullptr || pipe(ends) != 0) return 1;
    dup2(ends[1], std::strcmp(output, "console") == 0 ? STDOUT_FILENO : STDERR_FILENO);
    close(ends[1]);
    readFd = ends[0];
  }
  orvane::ComInitializer com;
  orvane::ModuleLogger logger("probe", application.c_str());
  if (!logger.ok()) return 1;
  if (file && (readFd = open(output, O_RDONLY)) < 0) return 1;
  std::fprintf(report, "ready\n");
  std::fflush(report);

  std::atomic<long long> arrivals[kVisibleLines * 2] = {};
  long long returned[kVisibleLines * 2] = {};
  std::atomic<bool> stop{false};
  std::thread reader(ReadArrivals, readFd, file, arrivals, std::cref(stop));
  for (int round = 0; round < 2; ++round) {
    const long long due = start + kAges[round] * 1000000000LL;
    while (Nanoseconds(CLOCK_MONOTONIC) < due)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = round * kVisibleLines; i < (round + 1) * kVisibleLines; ++i) {
      const std::string text = "visible " + std::to_string(i);
      logger.Log(35, text.c_str());
      returned[i] = Nanoseconds(CLOCK_MONOTONIC);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A line not seen a second after the last of its round counts as 5 s.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<double> milliseconds;
    for (int i = round * kVisibleLines; i < (round + 1) * kVisibleLines; ++i) {
      const long long seen = arrivals[i].load();
      milliseconds.push_back(seen == 0 ? 5000.0 : std::max(0LL, seen - returned[i]) / 1e6);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::fprintf(report, "%d %.3f %.3f %.3f\n", kAges[round], milliseconds[milliseconds.size() / 2],
                 milliseconds[(milliseconds.size() * 99) / 100], milliseconds.back());
    std::fflush(report);
  }
  stop.store(true);
  reader.join();
  std::fprintf(report, "done\n");
  std::fclose(report);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], "visible:", 8) == 0) return Visible(argv[1] + 8);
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
