// orvane-bench: Google Benchmark's table, then the ratios between its rows.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "RatioTable.h"

int main(int argc, char** argv) {
  // The log registry that the client rows' logger objects make gets a store of its own,
  // never the user's.
  std::string store;
  if (getenv("ORVANE_REGISTRY") == nullptr) {
    store = "/dev/shm/orvane-bench-registry-" + std::to_string(getpid()) + ".db";
    setenv("ORVANE_REGISTRY", store.c_str(), 1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  if (!store.empty()) unlink(store.c_str());
  return 0;
}
