// The file output: Orvane's file logger, spdlog's basic_file_sink_mt, and the floor, which
// is fwrite of the same bytes, preformatted, under one mutex.
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <mutex>

#include "BenchSupport.h"
#include "RatioTable.h"
#include "sinks/FileLogger.h"

namespace {
void BM_FileOrvane(benchmark::State& state) {
  static const CApplicationName applicationName;
  static CFileLogger* logger;
  static std::string path;
  if (state.thread_index() == 0) {
    path = ShmPath("orvane.log");
    logger = new CFileLogger(applicationName);
    if (FAILED(logger->Open(path.c_str(), true))) state.SkipWithError("cannot open the file");
  }
  CAllocationsPerLine allocations;
  for (auto _ : state) logger->Write(kModule, kLevel, kText);
  allocations.Report(state);
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    delete logger;
    unlink(path.c_str());
  }
}

void BM_FileSpdlog(benchmark::State& state) {
  static std::shared_ptr<spdlog::logger> logger;
  static std::string path;
  if (state.thread_index() == 0) {
    path = ShmPath("spdlog.log");
    logger = std::make_shared<spdlog::logger>(
        kModule, std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true));
    logger->set_formatter(FileLineFormatter());
  }
  for (auto _ : state) logger->info(kText);
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    logger.reset();
    unlink(path.c_str());
  }
}

void BM_FileFloor(benchmark::State& state) {
  static FILE* file;
  static std::mutex lock;
  static std::string path;
  static const std::string line =
      std::string("123456\t14:03:07.042\t[#Info     Billing(netio)]     ") + kText + "\n";
  if (state.thread_index() == 0) {
    path = ShmPath("floor.log");
    file = std::fopen(path.c_str(), "w");
    if (file == nullptr) state.SkipWithError("cannot open the file");
  }
  for (auto _ : state) {
    std::lock_guard<std::mutex> guard(lock);
    std::fwrite(line.data(), 1, line.size(), file);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    std::fclose(file);
    unlink(path.c_str());
  }
}
}  // namespace

BENCHMARK(BM_FileOrvane)->Threads(1)->Iterations(kFileLines)->UseRealTime();
BENCHMARK(BM_FileSpdlog)->Threads(1)->Iterations(kFileLines)->UseRealTime();
BENCHMARK(BM_FileFloor)->Threads(1)->Iterations(kFileLines)->UseRealTime();
BENCHMARK(BM_FileOrvane)->Threads(4)->Iterations(kFileLines / 4)->UseRealTime();
BENCHMARK(BM_FileSpdlog)->Threads(4)->Iterations(kFileLines / 4)->UseRealTime();
BENCHMARK(BM_FileFloor)->Threads(4)->Iterations(kFileLines / 4)->UseRealTime();

namespace {
const RatioRow kFile1Floor("file, 1 thread: Orvane / fwrite floor (lines/s)",
                           FileRun("BM_FileOrvane", 1),
                           FileRun("BM_FileFloor", 1),
                           RatioRow::kThroughput, ">= 0.5");
const RatioRow kFile1Spdlog("file, 1 thread: Orvane / spdlog basic_file_sink_mt",
                            FileRun("BM_FileOrvane", 1),
                            FileRun("BM_FileSpdlog", 1),
                            RatioRow::kThroughput, "(for reference)");
const RatioRow kFile4Floor("file, 4 threads: Orvane / fwrite floor",
                           FileRun("BM_FileOrvane", 4),
                           FileRun("BM_FileFloor", 4),
                           RatioRow::kThroughput, "(for reference)");
const RatioRow kFile4Spdlog("file, 4 threads: Orvane / spdlog basic_file_sink_mt",
                            FileRun("BM_FileOrvane", 4),
                            FileRun("BM_FileSpdlog", 4),
                            RatioRow::kThroughput, ">= 1.5");
const RatioRow kFile1Allocations("file, 1 thread: heap allocations per Write",
                                 FileRun("BM_FileOrvane", 1),
                                 "allocs_per_write", RatioRow::kCounter, "= 0");
const RatioRow kFile4Allocations("file, 4 threads: heap allocations per Write",
                                 FileRun("BM_FileOrvane", 4),
                                 "allocs_per_write", RatioRow::kCounter, "= 0");
}  // namespace
