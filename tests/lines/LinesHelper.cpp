// A client of the real server that logs and then meets its end, for the tests of what lines
// survive. The store is the one ORVANE_REGISTRY names, with the settings the test wrote.
//   log COUNT RATE THEN [MARK]  logs COUNT lines "line I" at RATE lines/s, then THEN:
//                               sleep (creates the file MARK and sleeps for good) or exit
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <orvane/ModuleLogger.hpp>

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
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "log" && argc >= 5)
    return LogThen(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argc > 5 ? argv[5] : "");
  std::fprintf(stderr, "lines-helper: bad usage\n");
  return 2;
}
