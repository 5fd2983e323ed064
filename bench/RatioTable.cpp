/*
 * Turns finished benchmark runs into a closing table of ratios. Each RatioRow puts itself on a
 * shared list when constructed, the reporter files usable runs by name as they finish, and
 * PrintRatios joins the two, so it has to come after the runs. Targets are only printed beside the
 * values, not compared with them.
 */
#include "RatioTable.h"

#include <cstdio>
#include <utility>

namespace {
// A local static, so the list exists before the first row is added, whichever source file is
// initialized first.
std::vector<const RatioRow*>& Rows() {
  static std::vector<const RatioRow*> rows;
  return rows;
}
}  // namespace

RatioRow::RatioRow(const char* label_, std::string numerator_, std::string denominator_,
                   Measure measure_, const char* target_)
    : label(label_), numerator(std::move(numerator_)), denominator(std::move(denominator_)),
      target(target_), measure(measure_) {
  // The list keeps the address, so a row must neither move nor end before the table is printed.
  Rows().push_back(this);
}

void CRatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // With repetitions the median stands for the benchmark; a single run stands for itself.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type != Run::RT_Iteration && !median) continue;
    if (!median && run.repetitions > 1) continue;
    // The run name lacks the median's suffix, so a row finds its benchmark under the same name
    // with or without repetitions.
    Result& result = m_results[median ? run.run_name.str() : run.benchmark_name()];
    // Expressed in the benchmark's own time unit, so a time ratio is meaningful only between
    // benchmarks that share one.
    result.realTime = run.GetAdjustedRealTime();
    for (const auto& counter : run.counters) result.counters[counter.first] = counter.second.value;
    const auto items = run.counters.find("items_per_second");
    if (items != run.counters.end()) result.itemsPerSecond = items->second.value;
  }
}

void CRatioReporter::PrintRatios() const {
  std::printf("\n%-64s %12s  %s\n", "Ratio", "value", "target");
  std::printf("%s\n", std::string(92, '-').c_str());
  for (const RatioRow* row : Rows()) {
    const auto numerator = m_results.find(row->numerator);
    const auto denominator = m_results.find(row->denominator);
    double value = 0;
    bool known = numerator != m_results.end();
    if (known && row->measure == RatioRow::kCounter) {
      const auto counter = numerator->second.counters.find(row->denominator);
      known = counter != numerator->second.counters.end();
      if (known) value = counter->second;
    } else if (known && row->measure == RatioRow::kAbsoluteTime) {
      value = numerator->second.realTime;
    } else if (known && denominator != m_results.end()) {
      // Numerator over denominator in both cases: times of 2 ns and 4 ns print 0.500.
      value = row->measure == RatioRow::kThroughput
                  ? numerator->second.itemsPerSecond / denominator->second.itemsPerSecond
                  : numerator->second.realTime / denominator->second.realTime;
    } else {
      known = false;
    }
    if (known) {
      std::printf("%-64s %12.3f  %s\n", row->label.c_str(), value, row->target.c_str());
    } else {
      std::printf("%-64s %12s  %s\n", row->label.c_str(), "not run", row->target.c_str());
    }
  }
  std::fflush(stdout);
}
