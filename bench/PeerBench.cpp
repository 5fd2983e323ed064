// Orvane beside log4cxx, Boost.Log and spdlog (synchronous and async), all writing the file
// line of Orvane's file output to tmpfs: lines per second until every line is in the file,
// the latency of each call, and the call for a suppressed level.
#include <atomic>
#include <fstream>
#include <memory>

#include "BenchSupport.h"
#include "CallerLatency.h"
#include "RatioTable.h"
#include "peers/BoostLogPeer.h"
#include "peers/Log4cxxPeer.h"
#include "peers/OrvanePeer.h"
#include "peers/SpdlogAsyncPeer.h"

namespace {

constexpr long kPeerLines = 500000;
constexpr long kLatencyLines = 200000;
constexpr long kPacedLines = 100000;
constexpr long kPace = 100000;  // lines per second, over all threads

// A file of its own for every run: a peer told the name of a file that is gone may keep
// writing to the file it still has open.
std::string RunPath(const char* what) {
  static int run = 0;
  return ShmPath((std::string(what) + "-" + std::to_string(++run) + ".log").c_str());
}

// The lines of path that carry the benchmark's text.
long LinesWithText(const std::string& path) {
  std::ifstream in(path);
  long count = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find(kText) != std::string::npos) ++count;
  return count;
}

// One run per iteration: a new peer on a new file, threads writing kPeerLines in all, then
// the peer's drain; the time is taken until the drain returns.
template <typename Peer>
void BM_PeerThroughput(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const long perThread = kPeerLines / threads;
  std::atomic<long> allocations{0};
  for (auto _ : state) {
    const std::string path = RunPath("peer");
    {
      Peer peer(path);
      const auto start = BenchClock::now();
      RunOnThreads(threads, [&](int) {
        const long before = AllocationCountOfThisThread();
        for (long i = 0; i < perThread; ++i) peer.Write();
        allocations += AllocationCountOfThisThread() - before;
      });
      peer.Drain();
      state.SetIterationTime(std::chrono::duration<double>(BenchClock::now() - start).count());
    }
    const long written = LinesWithText(path);
    unlink(path.c_str());
    if (written != perThread * threads) return state.SkipWithError("lines missing from the file");
  }
  const double lines = static_cast<double>(state.iterations() * perThread * threads);
  state.SetItemsProcessed(state.iterations() * perThread * threads);
  state.counters["allocs_per_line"] = static_cast<double>(allocations.load()) / lines;
}

// Arguments: threads, pace (0: back to back).
template <typename Peer>
void BM_PeerLatency(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const long pace = state.range(1);
  std::vector<double> nanoseconds;
  for (auto _ : state) {
    const std::string path = RunPath("latency");
    {
      Peer peer(path);
      nanoseconds = TimeEachCall(threads, pace > 0 ? kPacedLines : kLatencyLines, pace,
                                 [&] { peer.Write(); });
      peer.Drain();
    }
    unlink(path.c_str());
  }
  ReportPercentiles(state, nanoseconds);
}

template <typename Peer>
void BM_PeerSuppressed(benchmark::State& state) {
  const std::string path = RunPath("suppressed");
  {
    Peer peer(path);
    CAllocationsPerLine allocations;
    for (auto _ : state) peer.WriteSuppressed();
    allocations.Report(state);
  }
  unlink(path.c_str());
}

#define PEER_BENCHMARKS(Peer)                                                                  \
  BENCHMARK_TEMPLATE(BM_PeerThroughput, Peer)->Arg(1)->Arg(4)->Iterations(1)->UseManualTime(); \
  BENCHMARK_TEMPLATE(BM_PeerLatency, Peer)                                                     \
      ->Args({1, 0})                                                                           \
      ->Args({4, 0})                                                                           \
      ->Args({1, kPace})                                                                       \
      ->Args({4, kPace})                                                                       \
      ->Iterations(1)                                                                          \
      ->UseRealTime();                                                                         \
  BENCHMARK_TEMPLATE(BM_PeerSuppressed, Peer)

PEER_BENCHMARKS(COrvanePeer);
PEER_BENCHMARKS(CLog4cxxPeer);
PEER_BENCHMARKS(CBoostLogPeer);
PEER_BENCHMARKS(CSpdlogSyncPeer);
PEER_BENCHMARKS(CSpdlogAsyncPeer);

// Orvane on a file with more threads than cores, up to 64.
BENCHMARK_TEMPLATE(BM_PeerThroughput, COrvanePeer)
    ->Arg(2)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Iterations(1)
    ->UseManualTime();

std::string Throughput(const char* peer, int threads) {
  return std::string("BM_PeerThroughput<") + peer + ">/" + std::to_string(threads) +
         "/iterations:1/manual_time";
}
std::string Suppressed(const char* peer) { return std::string("BM_PeerSuppressed<") + peer + ">"; }

struct PeerName {
  const char* type;
  const char* label;
  const char* target1;  // the throughput target against this peer, 1 and 4 threads
};
const PeerName kPeers[] = {
    {"CLog4cxxPeer", "log4cxx FileAppender (buffered)", ">= 4"},
    {"CSpdlogSyncPeer", "spdlog basic_file_sink_mt", ">= 1.3"},
    {"CSpdlogAsyncPeer", "spdlog async logger", ">= 2.5"},
    {"CBoostLogPeer", "Boost.Log synchronous text file sink", "(for reference)"},
};

// Rows made at start-up, once, for every peer.
std::vector<std::unique_ptr<RatioRow>> MakePeerRows() {
  std::vector<std::unique_ptr<RatioRow>> rows;
  auto add = [&](const std::string& label, const std::string& numerator,
                 const std::string& denominator, RatioRow::Measure measure, const char* target) {
    rows.push_back(
        std::make_unique<RatioRow>(label.c_str(), numerator, denominator, measure, target));
  };
  add("suppressed orvane::ModuleLogger::Log, ns", Suppressed("COrvanePeer"), "",
      RatioRow::kAbsoluteTime, "<= 1.0");
  add("suppressed ModuleLogger::Log / log4cxx LOG4CXX_DEBUG disabled (time)",
      Suppressed("COrvanePeer"), Suppressed("CLog4cxxPeer"), RatioRow::kTime, "<= 0.6");
  for (const PeerName& peer : kPeers)
    add(std::string("suppressed call, ns: ") + peer.label, Suppressed(peer.type), "",
        RatioRow::kAbsoluteTime, "(for reference)");
  for (int threads : {1, 4}) {
    const std::string at = threads == 1 ? "1 thread" : "4 threads";
    add("lines/s until in the file, " + at + ": Orvane", Throughput("COrvanePeer", threads),
        "items_per_second", RatioRow::kCounter, "(for reference)");
    for (const PeerName& peer : kPeers)
      add("lines/s until in the file, " + at + ": Orvane / " + peer.label,
          Throughput("COrvanePeer", threads), Throughput(peer.type, threads), RatioRow::kThroughput,
          peer.target1);
  }
  add("allocations per line, Orvane (callers' threads)", Throughput("COrvanePeer", 4),
      "allocs_per_line", RatioRow::kCounter, "= 0");
  for (const PeerName& peer : kPeers)
    add(std::string("allocations per line (callers' threads): ") + peer.label,
        Throughput(peer.type, 4), "allocs_per_line", RatioRow::kCounter, "(for reference)");
  for (int threads : {16, 64})
    add("lines/s, " + std::to_string(threads) + " threads / 4 threads on a file: Orvane",
        Throughput("COrvanePeer", threads), Throughput("COrvanePeer", 4), RatioRow::kThroughput,
        "(for reference)");
  return rows;
}
const std::vector<std::unique_ptr<RatioRow>> kPeerRows = MakePeerRows();

}  // namespace
