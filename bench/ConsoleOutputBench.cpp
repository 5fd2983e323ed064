// The console output (stdout to /dev/null) and the debugger output (stderr to /dev/null),
// against spdlog's stdout and stderr sinks. spdlog flushes each console line; Orvane leaves
// that to the stream's buffering.
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "BenchSupport.h"
#include "RatioTable.h"
#include "sinks/ConsoleLogger.h"
#include "sinks/DebugLogger.h"

namespace {
template <typename Logger>
void RunOrvane(benchmark::State& state, int fd) {
  CDescriptorToNull toNull(fd);
  const CApplicationName applicationName;
  Logger logger(applicationName);
  CAllocationsPerLine allocations;
  for (auto _ : state) logger.Write(kModule, kLevel, kText);
  allocations.Report(state);
  state.SetItemsProcessed(state.iterations());
}

template <typename Sink>
void RunSpdlog(benchmark::State& state, int fd) {
  CDescriptorToNull toNull(fd);
  spdlog::logger logger(kModule, std::make_shared<Sink>());
  logger.set_pattern("[%-9l Billing(%n)] %v");
  for (auto _ : state) logger.info(kText);
  state.SetItemsProcessed(state.iterations());
}

void BM_ConsoleOrvane(benchmark::State& state) { RunOrvane<CConsoleLogger>(state, STDOUT_FILENO); }
void BM_ConsoleSpdlog(benchmark::State& state) {
  RunSpdlog<spdlog::sinks::stdout_sink_mt>(state, STDOUT_FILENO);
}
void BM_DebugOrvane(benchmark::State& state) { RunOrvane<CDebugLogger>(state, STDERR_FILENO); }
void BM_DebugSpdlog(benchmark::State& state) {
  RunSpdlog<spdlog::sinks::stderr_sink_mt>(state, STDERR_FILENO);
}
}  // namespace

BENCHMARK(BM_ConsoleOrvane);
BENCHMARK(BM_ConsoleSpdlog);
BENCHMARK(BM_DebugOrvane);
BENCHMARK(BM_DebugSpdlog);

namespace {
const RatioRow kConsole("console to /dev/null: Orvane / spdlog stdout_sink_mt", "BM_ConsoleOrvane",
                        "BM_ConsoleSpdlog", RatioRow::kThroughput, "(for reference)");
const RatioRow kDebug("debugger (stderr to /dev/null): Orvane / spdlog stderr_sink_mt",
                      "BM_DebugOrvane", "BM_DebugSpdlog", RatioRow::kThroughput, "(for reference)");
const RatioRow kConsoleAllocations("console: heap allocations per Write", "BM_ConsoleOrvane",
                                   "allocs_per_write", RatioRow::kCounter, "= 0");
const RatioRow kDebugAllocations("debugger: heap allocations per Write", "BM_DebugOrvane",
                                 "allocs_per_write", RatioRow::kCounter, "= 0");
}  // namespace
