// What the output benchmarks share: the line's arguments, a descriptor sent to /dev/null for
// a run, an allocation count per line, and spdlog's counterpart of the file line's number.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spdlog/fmt/fmt.h>
#include <spdlog/pattern_formatter.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "AllocationCounter.h"

constexpr int64_t kFileLines = 1000000;
constexpr const char* kModule = "netio";
constexpr int kLevel = 35;
// 60 characters.
constexpr const char* kText = "connection 42 accepted from 10.0.0.7:5432, 3 pending queries";
static_assert(std::char_traits<char>::length(kText) == 60, "the measured text has 60 characters");

// Google Benchmark's name for a file run registered as
// ->Threads(threads)->Iterations(kFileLines / threads)->UseRealTime().
inline std::string FileRun(const char* benchmark, int threads) {
  return std::string(benchmark) + "/iterations:" + std::to_string(kFileLines / threads) +
         "/real_time/threads:" + std::to_string(threads);
}

// A file on tmpfs, so that the disk does not set the pace.
inline std::string ShmPath(const char* name) {
  return std::string("/dev/shm/orvane-bench-") + std::to_string(getpid()) + "-" + name;
}

// Sends a standard descriptor to /dev/null for one benchmark run.
class CDescriptorToNull {
 public:
  explicit CDescriptorToNull(int fd) : m_fd(fd) {
    std::fflush(nullptr);
    m_saved = dup(fd);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, fd);
    close(null);
  }
  ~CDescriptorToNull() {
    std::fflush(nullptr);
    dup2(m_saved, m_fd);
    close(m_saved);
  }
  CDescriptorToNull(const CDescriptorToNull&) = delete;
  CDescriptorToNull& operator=(const CDescriptorToNull&) = delete;

 private:
  int m_fd;
  int m_saved;
};

// Counts the allocations of each benchmark thread over its timed loop; Google Benchmark sums
// the threads' counters, so the figure is per line over all threads.
class CAllocationsPerLine {
 public:
  CAllocationsPerLine() : m_start(AllocationCountOfThisThread()) {}
  void Report(benchmark::State& state) const {
    const double lines = static_cast<double>(state.iterations()) * state.threads();
    state.counters["allocs_per_write"] =
        static_cast<double>(AllocationCountOfThisThread() - m_start) / lines;
  }

 private:
  long m_start;
};

// spdlog has no line number; this flag gives one, formatted under the sink's lock.
class CLineNumberFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg&, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    const fmt::format_int number(m_next++);
    dest.append(number.data(), number.data() + number.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<CLineNumberFlag>();
  }

 private:
  long m_next = 0;
};

// "<number>\t<hh:mm:ss.mmm>\t[<level> Billing(<module>)]     <text>", the file line's shape.
inline std::unique_ptr<spdlog::formatter> FileLineFormatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  formatter->add_flag<CLineNumberFlag>('*').set_pattern(
      "%*\t%H:%M:%S.%e\t[%-9l Billing(%n)]     %v");
  return formatter;
}
