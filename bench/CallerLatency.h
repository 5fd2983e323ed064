// Runs a call on threads of its own and reports what one run measures: the lines per second
// until the peer has them all in its file, or each call's latency as percentiles.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

typedef std::chrono::steady_clock BenchClock;

// Runs body(thread index) on threads threads and waits for them all.
void RunOnThreads(int threads, const std::function<void(int)>& body);

// Sorts nanoseconds and reports p50_ns, p99_ns, p999_ns and max_ns.
void ReportPercentiles(benchmark::State& state, std::vector<double>& nanoseconds);

// Times each of lines calls spread over threads. pacing: lines per second over all
// threads, each thread keeping its share of the pace; 0: back to back.
template <typename Call>
std::vector<double> TimeEachCall(int threads, long lines, long pacing, Call call) {
  std::vector<std::vector<double>> perThread(static_cast<size_t>(threads));
  RunOnThreads(threads, [&](int index) {
    std::vector<double>& mine = perThread[static_cast<size_t>(index)];
    const long count = lines / threads;
    mine.reserve(static_cast<size_t>(count));
    const auto step = pacing > 0 ? std::chrono::nanoseconds(1000000000L * threads / pacing)
                                 : BenchClock::duration(0);
    auto next = BenchClock::now();
    for (long i = 0; i < count; ++i) {
      if (pacing > 0) {
        next += step;
        while (BenchClock::now() < next) {
        }
      }
      const auto start = BenchClock::now();
      call();
      mine.push_back(static_cast<double>((BenchClock::now() - start).count()));
    }
  });
  std::vector<double> all;
  for (auto& mine : perThread) all.insert(all.end(), mine.begin(), mine.end());
  return all;
}
