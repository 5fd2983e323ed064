// The file output: Orvane's file logger, with and without a byte to escape in the text, today's
// writer, spdlog's basic_file_sink_mt, and the floor, which is fwrite of the same bytes,
// preformatted, under one mutex.
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <atomic>
#include <mutex>

#include "BenchSupport.h"
#include "CallerLatency.h"
#include "RatioTable.h"
#include "sinks/FileLogger.h"
#include "sinks/LineWriter.h"

namespace {
// The measured text with one byte that is written as an escape.
constexpr const char* kTextToEscape =
    "connection 42 accepted\nfrom 10.0.0.7:5432, 3 pending queries";
static_assert(std::char_traits<char>::length(kTextToEscape) == 60, "as long as the measured text");

// The file output as the registry runs it, its writer thread beside it, and today's writer,
// whose callers write each full half themselves: kFileLines over threads, timed until the
// last line is in the file.
template <typename Output>
void RunUntilWritten(benchmark::State& state, const char* text) {
  static const CApplicationName applicationName;
  const int threads = static_cast<int>(state.range(0));
  std::atomic<long> allocations{0};
  for (auto _ : state) {
    const std::string path = ShmPath("file-until-written.log");
    {
      Output output(applicationName);
      if (FAILED(output.Open(path.c_str(), true)))
        return state.SkipWithError("cannot open the file");
      const auto start = BenchClock::now();
      RunOnThreads(threads, [&](int) {
        const long before = AllocationCountOfThisThread();
        for (long i = 0; i < kFileLines / threads; ++i) output.Write(kModule, kLevel, text);
        allocations += AllocationCountOfThisThread() - before;
      });
      output.Flush();
      state.SetIterationTime(std::chrono::duration<double>(BenchClock::now() - start).count());
    }
    unlink(path.c_str());
  }
  state.SetItemsProcessed(state.iterations() * (kFileLines / threads) * threads);
  state.counters["allocs_per_write"] = static_cast<double>(allocations.load()) /
                                       static_cast<double>(state.iterations() * kFileLines);
}

class CWrittenFile {
 public:
  explicit CWrittenFile(const CApplicationName& applicationName) : m_logger(applicationName) {
    m_writer.Serve(m_logger.Queue());
    m_writer.Start();
  }
  HRESULT Open(const char* path, bool truncate) { return m_logger.Open(path, truncate); }
  void Write(const char* module, int level, const char* text) {
    m_logger.Write(module, level, text);
  }
  void Flush() { m_logger.Flush(); }

 private:
  CFileLogger m_logger;
  CLineWriter m_writer;
};

template <typename Output>
void BM_FileUntilWritten(benchmark::State& state) {
  RunUntilWritten<Output>(state, kText);
}
void BM_FileEscapedUntilWritten(benchmark::State& state) {
  RunUntilWritten<CWrittenFile>(state, kTextToEscape);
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

// One run of a million lines varies by a fifth on a shared machine: the ratios take the
// median of several, interleaved with the other rows by --benchmark_enable_random_interleaving.
constexpr int kUntilWrittenRuns = 5;
BENCHMARK_TEMPLATE(BM_FileUntilWritten, CWrittenFile)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->Repetitions(kUntilWrittenRuns)
    ->UseManualTime();
BENCHMARK(BM_FileEscapedUntilWritten)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(kUntilWrittenRuns)
    ->UseManualTime();
BENCHMARK(BM_FileSpdlog)->Threads(1)->Iterations(kFileLines)->UseRealTime();
BENCHMARK(BM_FileFloor)->Threads(1)->Iterations(kFileLines)->UseRealTime();
BENCHMARK(BM_FileSpdlog)->Threads(4)->Iterations(kFileLines / 4)->UseRealTime();
BENCHMARK(BM_FileFloor)->Threads(4)->Iterations(kFileLines / 4)->UseRealTime();

namespace {
std::string UntilWritten(const char* output, int threads) {
  return std::string("BM_FileUntilWritten<") + output + ">/" + std::to_string(threads) +
         "/iterations:1/repeats:" + std::to_string(kUntilWrittenRuns) + "/manual_time";
}
const std::string kOrvane1 = UntilWritten("CWrittenFile", 1);
const std::string kOrvane4 = UntilWritten("CWrittenFile", 4);
const std::string kEscaped1 =
    "BM_FileEscapedUntilWritten/1/iterations:1/repeats:" + std::to_string(kUntilWrittenRuns) +
    "/manual_time";
const RatioRow kFile1Floor("file, 1 thread: Orvane / fwrite floor (lines/s)", kOrvane1,
                           FileRun("BM_FileFloor", 1), RatioRow::kThroughput, ">= 0.5");
const RatioRow kFile1Spdlog("file, 1 thread: Orvane / spdlog basic_file_sink_mt", kOrvane1,
                            FileRun("BM_FileSpdlog", 1), RatioRow::kThroughput, "(for reference)");
const RatioRow kFile4Floor("file, 4 threads: Orvane / fwrite floor", kOrvane4,
                           FileRun("BM_FileFloor", 4), RatioRow::kThroughput, "(for reference)");
const RatioRow kFile4Spdlog("file, 4 threads: Orvane / spdlog basic_file_sink_mt", kOrvane4,
                            FileRun("BM_FileSpdlog", 4), RatioRow::kThroughput, ">= 1.5");
const RatioRow kFile1Escaped("file, 1 thread: a text with an escape / without (lines/s)", kEscaped1,
                             kOrvane1, RatioRow::kThroughput, ">= 0.7");
const RatioRow kFile1EscapedAllocations(
    "file, 1 thread, a text with an escape: heap allocations per Write", kEscaped1,
    "allocs_per_write", RatioRow::kCounter, "= 0");
const RatioRow kFile1Allocations("file, 1 thread: heap allocations per Write", kOrvane1,
                                 "allocs_per_write", RatioRow::kCounter, "= 0");
const RatioRow kFile4Allocations("file, 4 threads: heap allocations per Write", kOrvane4,
                                 "allocs_per_write", RatioRow::kCounter, "= 0");
}  // namespace
