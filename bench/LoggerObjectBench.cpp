// The logging call as a client makes it, through a logger object created with
// CoCreateInstance: suppressed, asked, and writing to a file; against spdlog and the floor.
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>

#include "BenchSupport.h"
#include "ClientSession.h"
#include "IndirectCallFloor.h"
#include "RatioTable.h"

namespace {

// Built on the first call and then shared by BM_LogSuppressed and BM_IsSuppressed, so its settings
// are written once and the object is never released. A file output is configured so that the
// application level of 20, not the lack of an output, is what suppresses the calls.
IModuleLogger* SuppressingObject() {
  static IModuleLogger* object = [] {
    CClientSession& session = CClientSession::Get();
    session.SetOutput(OutputType::File, ShmPath("suppressed.log"));
    session.SetApplicationLevel(20);
    IModuleLogger* created = session.Create("quiet");
    created->Reload();
    return created;
  }();
  return object;
}

void BM_LogSuppressed(benchmark::State& state) {
  IModuleLogger* object = SuppressingObject();
  if (object == nullptr) return state.SkipWithError("no logger object");
  CAllocationsPerLine allocations;
  for (auto _ : state) object->Log(kLevel, kText);
  // Supplies the allocs_per_write counter that kSuppressedAllocations looks up under this
  // benchmark's name; without it that row would print "not run".
  allocations.Report(state);
}

void BM_IsSuppressed(benchmark::State& state) {
  IModuleLogger* object = SuppressingObject();
  if (object == nullptr) return state.SkipWithError("no logger object");
  // Nothing else uses the answer, so DoNotOptimize makes the compiler produce it in each pass.
  for (auto _ : state) benchmark::DoNotOptimize(object->IsSuppressed(kLevel));
}

void BM_SpdlogDisabledLevel(benchmark::State& state) {
  spdlog::logger logger(kModule, std::make_shared<spdlog::sinks::null_sink_mt>());
  // info ranks below err, so each call ends at the level check, before any formatting and before
  // the sink.
  logger.set_level(spdlog::level::err);
  for (auto _ : state) logger.info(kText);
}

// One indirect call through a table to an empty virtual operation.
void CallThroughFloorTable(benchmark::State& state, CFloorSink* const* table) {
  for (auto _ : state) {
    // Makes the compiler assume that memory may have changed, so the table entry and the sink's
    // virtual table are read again in each pass instead of once before the loop.
    benchmark::DoNotOptimize(table);
    // The level is the index, as in a lookup by level, so kLevel has to stay within the table's 46
    // entries.
    table[kLevel]->Write(kModule, kLevel, kText);
  }
}

// This benchmark and the next share one loop, so their times differ only by where the table and
// the sink live.
void BM_IndirectCallFloor(benchmark::State& state) { CallThroughFloorTable(state, FloorTable()); }

void BM_IndirectCallFloorIntoLibrary(benchmark::State& state) {
  CallThroughFloorTable(state, LibraryFloorTable());
}

// Runs in all threads at once on one shared object. Thread 0 sets up the statics before its loop
// and the others touch them only inside theirs; the library holds every thread at the loop's start
// until all have arrived, so none logs through an unset pointer.
void BM_LogToFile(benchmark::State& state) {
  static IModuleLogger* object;
  static std::string path;
  if (state.thread_index() == 0) {
    path = ShmPath("object.log");
    CClientSession& session = CClientSession::Get();
    session.SetOutput(OutputType::File, path);
    session.SetApplicationLevel(35);
    object = session.Create(kModule);
    if (object == nullptr || FAILED(object->Reload())) state.SkipWithError("no logger object");
  }
  CAllocationsPerLine allocations;
  for (auto _ : state) object->Log(kLevel, kText);
  allocations.Report(state);
  // Each thread reports its own lines and the library sums them into items_per_second, which the
  // throughput rows divide.
  state.SetItemsProcessed(state.iterations());
  // Threads also wait for each other at the loop's end, so no call is still running when thread 0
  // releases the object and removes the file.
  if (state.thread_index() == 0) {
    CClientSession::Get().SetOutput(OutputType::None);
    object->Reload();  // the file logger keeps its file until another opens; fine on tmpfs
    object->Release();
    unlink(path.c_str());
  }
}

// Times Reload alone: the modules are configured and the object created before the loop, so each
// pass loads the same settings again.
void BM_ConfigurationLoad(benchmark::State& state) {
  CClientSession& session = CClientSession::Get();
  session.SetOutput(OutputType::None);
  session.ConfigureModules(static_cast<int>(state.range(0)), 30);
  IModuleLogger* object = session.Create("loader");
  if (object == nullptr) return state.SkipWithError("no logger object");
  for (auto _ : state)
    if (FAILED(object->Reload())) return state.SkipWithError("the load failed");
  object->Release();
  // Goes back to zero modules, so that a later benchmark does not load this run's configuration
  // too.
  session.ConfigureModules(0, 30);
}

}  // namespace

BENCHMARK(BM_LogSuppressed);
BENCHMARK(BM_SpdlogDisabledLevel);
BENCHMARK(BM_IndirectCallFloor);
BENCHMARK(BM_IndirectCallFloorIntoLibrary);
BENCHMARK(BM_IsSuppressed);
BENCHMARK(BM_LogToFile)->Threads(1)->Iterations(kFileLines)->UseRealTime();
// Iterations counts per thread, so a quarter each keeps the total at kFileLines, as with one
// thread. Real time makes the rate lines per elapsed second, not per second of CPU time.
BENCHMARK(BM_LogToFile)->Threads(4)->Iterations(kFileLines / 4)->UseRealTime();
// The argument becomes part of the name: kLoad500to1 needs both 1 and 500 to stay in this list.
BENCHMARK(BM_ConfigurationLoad)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

namespace {
// The client's Log crosses into the server library, so the floor it is held to crosses into a
// library too; the floor inside the executable is shown beside it.
const RatioRow kSuppressedFloor("suppressed Log / indirect-call floor into a library (time)",
                                "BM_LogSuppressed", "BM_IndirectCallFloorIntoLibrary",
                                RatioRow::kTime, "<= 1.3");
const RatioRow kSuppressedExeFloor("suppressed Log / indirect-call floor in the executable (time)",
                                   "BM_LogSuppressed", "BM_IndirectCallFloor", RatioRow::kTime,
                                   "(for reference)");
const RatioRow kFloorDistance("indirect-call floor: into a library / in the executable (time)",
                              "BM_IndirectCallFloorIntoLibrary", "BM_IndirectCallFloor",
                              RatioRow::kTime, "(for reference)");
const RatioRow kSuppressedSpdlog("suppressed Log / spdlog disabled-level call (time)",
                                 "BM_LogSuppressed", "BM_SpdlogDisabledLevel", RatioRow::kTime,
                                 "<= 1");
const RatioRow kIsSuppressedFloor("IsSuppressed / indirect-call floor into a library (time)",
                                  "BM_IsSuppressed", "BM_IndirectCallFloorIntoLibrary",
                                  RatioRow::kTime, "(for reference)");
// For a counter row the third argument names a counter of the benchmark before it, not a second
// benchmark.
const RatioRow kSuppressedAllocations("suppressed Log: heap allocations per call",
                                      "BM_LogSuppressed", "allocs_per_write", RatioRow::kCounter,
                                      "= 0");
// Throughput rows divide lines per second, so higher is better: 3 million against spdlog's 2
// million gives 1.500 and meets ">= 1". In the time rows lower is better.
const RatioRow kObjectFile1("Log to file through the object, 1 thread / spdlog",
                            FileRun("BM_LogToFile", 1), FileRun("BM_FileSpdlog", 1),
                            RatioRow::kThroughput, ">= 1");
const RatioRow kObjectFile1Floor("Log to file through the object, 1 thread / fwrite floor",
                                 FileRun("BM_LogToFile", 1), FileRun("BM_FileFloor", 1),
                                 RatioRow::kThroughput, ">= 0.5");
const RatioRow kObjectFile4("Log to file through the object, 4 threads / spdlog",
                            FileRun("BM_LogToFile", 4), FileRun("BM_FileSpdlog", 4),
                            RatioRow::kThroughput, ">= 1.5");
const RatioRow kObjectFileAllocations("Log to file through the object: heap allocations per call",
                                      FileRun("BM_LogToFile", 1), "allocs_per_write",
                                      RatioRow::kCounter, "= 0");
// Shows how the load grows with the number of modules: 500 microseconds against 20 would print
// 25.000, far less than 500 times the work.
const RatioRow kLoad500to1("configuration load, 500 modules / 1 module (time)",
                           "BM_ConfigurationLoad/500", "BM_ConfigurationLoad/1", RatioRow::kTime,
                           "(for reference)");
}  // namespace
