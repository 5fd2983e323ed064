// How Orvane's costs grow with the work: many registered modules (a load, the resident
// memory they take) and a long text (its cost per byte, and no copy of it on the way).
#include <malloc.h>

#include <orvane/ModuleLogger.hpp>

#include <fstream>
#include <map>

#include "BenchSupport.h"
#include "ClientSession.h"
#include "RatioTable.h"

namespace {

long ResidentKiB() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  long size = 0, resident = 0;
  if (statm != nullptr) {
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Heap bytes in use: unlike the resident size, it grows even when freed memory is reused.
long HeapInUseKiB() { return static_cast<long>(mallinfo2().uordblks / 1024); }

// Registers range(0) modules of their own, then times a load with all of them registered.
// resident_kib and heap_kib are what the registrations added to the process; Google
// Benchmark calls this function more than once, and only the first call registers anything.
void BM_RegisteredModules(benchmark::State& state) {
  static std::map<int64_t, std::pair<double, double>> added;
  CClientSession& session = CClientSession::Get();
  session.SetOutput(OutputType::None);
  session.SetApplicationLevel(35);
  const int modules = static_cast<int>(state.range(0));
  const std::string prefix = "scale" + std::to_string(modules) + "-";
  const long residentBefore = ResidentKiB();
  const long heapBefore = HeapInUseKiB();
  IModuleLogger* loader = session.Create((prefix + "0").c_str());
  if (loader == nullptr) return state.SkipWithError("no logger object");
  if (added.count(modules) == 0) {
    for (int i = 1; i < modules; ++i) loader->RegisterModule((prefix + std::to_string(i)).c_str());
    added[modules] = {static_cast<double>(ResidentKiB() - residentBefore),
                      static_cast<double>(HeapInUseKiB() - heapBefore)};
  }
  state.counters["resident_kib"] = added[modules].first;
  state.counters["heap_kib"] = added[modules].second;
  for (auto _ : state)
    if (FAILED(loader->Reload())) return state.SkipWithError("the load failed");
  loader->Release();
}

// One line of range(0) bytes through the helper to a file, until it is in the file. The
// allocations are counted over the Log calls alone: a copy of the text would need one.
void BM_LongText(benchmark::State& state) {
  const std::string path = ShmPath(("long-" + std::to_string(state.range(0)) + ".log").c_str());
  CClientSession& session = CClientSession::Get();
  session.SetOutput(OutputType::File, path);
  session.SetApplicationLevel(35);
  orvane::ModuleLogger logger(kModule, "Billing");
  if (!logger.ok()) return state.SkipWithError("no logger object");
  logger.Reload();
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  long allocations = 0;
  for (auto _ : state) {
    const long before = AllocationCountOfThisThread();
    logger.Log(kLevel, text);
    allocations += AllocationCountOfThisThread() - before;
    logger.Reload();  // writes the line out
  }
  state.counters["allocs_per_line"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
  session.SetOutput(OutputType::None);
  logger.Reload();
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const long long size = static_cast<long long>(in.tellg());
  unlink(path.c_str());
  if (size < static_cast<long long>(state.iterations()) * state.range(0))
    state.SkipWithError("text cut short");
}

}  // namespace

BENCHMARK(BM_RegisteredModules)->Arg(10)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongText)->Arg(1 << 20)->Arg(10 << 20)->Iterations(5)->Unit(benchmark::kMillisecond);

namespace {
const RatioRow kLoad10("load with 10 registered modules, us", "BM_RegisteredModules/10", "",
                       RatioRow::kAbsoluteTime, "(for reference)");
const RatioRow kLoad10000("load: 10,000 / 10 registered modules (time)",
                          "BM_RegisteredModules/10000", "BM_RegisteredModules/10", RatioRow::kTime,
                          "(for reference)");
const RatioRow kHeap100("heap KiB added by 100 registered modules", "BM_RegisteredModules/100",
                        "heap_kib", RatioRow::kCounter, "(for reference)");
const RatioRow kHeap10000("heap KiB added by 10,000 registered modules",
                          "BM_RegisteredModules/10000", "heap_kib", RatioRow::kCounter,
                          "(for reference)");
const RatioRow kResident10000("resident KiB added by 10,000 registered modules",
                              "BM_RegisteredModules/10000", "resident_kib", RatioRow::kCounter,
                              "(for reference)");
const RatioRow kLongText("a 10 MB text / a 1 MB text (time, linear is 10)",
                         "BM_LongText/10485760/iterations:5", "BM_LongText/1048576/iterations:5",
                         RatioRow::kTime, "<= 12");
const RatioRow kLongTextCopy("a 10 MB text: heap allocations in Log (a copy needs one)",
                             "BM_LongText/10485760/iterations:5", "allocs_per_line",
                             RatioRow::kCounter, "= 0");
}  // namespace
