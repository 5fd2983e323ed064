// Ratios between benchmark results of one run, printed after Google Benchmark's own table.
// A bench file declares its rows next to its benchmarks:
//
//   static const RatioRow kRow("file, 1 thread: Orvane / spdlog", "BM_A/threads:1",
//                              "BM_B/threads:1", RatioRow::kThroughput, ">= 2");
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct RatioRow {
  enum Measure {
    kThroughput,    // items_per_second of numerator / denominator: above 1 is faster
    kTime,          // real time of numerator / denominator: below 1 is faster
    kCounter,       // the numerator run's counter named by denominator, as is (no division)
    kAbsoluteTime,  // the numerator run's real time per iteration, in its unit (ns unless set)
  };
  RatioRow(const char* label, std::string numerator, std::string denominator, Measure measure,
           const char* target);

  std::string label, numerator, denominator, target;
  Measure measure;
};

// Google Benchmark's console output, plus the collection of every run for the ratios.
class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void PrintRatios() const;

 private:
  struct Result {
    double itemsPerSecond = 0;
    double realTime = 0;
    std::map<std::string, double> counters;
  };
  std::map<std::string, Result> m_results;
};
