// Time to visible: how long after Log returns a line can be read by another reader, at 10
// lines/s, for the file, the console to a pipe and the debugger output to a pipe, with the
// default settings, in a process 1 s old and again once it is 60 s old. The three outputs
// run in processes of their own, side by side, so the row costs one minute, not three.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ClientSession.h"
#include "FollowerFleet.h"
#include "RatioTable.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"

namespace {

struct SVisibleOutput {
  const char* name;  // in the counters' names
  const char* application;
  OutputType type;
};
const SVisibleOutput kOutputs[] = {
    {"file", "VisibleFile", OutputType::File},
    {"console", "VisibleConsole", OutputType::Console},
    {"debug", "VisibleDebug", OutputType::Debugger},
};
constexpr int kRoundDeadlineMs = 120000;

void BM_TimeToVisible(benchmark::State& state) {
  CClientSession::Get();  // registers the server in the benchmark's store
  const std::string path = ShmPath("visible.log");
  for (auto _ : state) {
    // The default reload period, which today's outputs waited for.
    settings::SetDword(settings::kRoot, "ReloadTime(millisec)", 30000);
    unlink(path.c_str());
    CFollowerFleet fleets[3];
    for (int i = 0; i < 3; ++i) {
      const SVisibleOutput& output = kOutputs[i];
      settings::SetOutputType(settings::ApplicationKey(output.application), output.type);
      if (output.type == OutputType::File)
        settings::SetString(settings::ApplicationKey(output.application), "OutputFilename", path);
      const std::string mode = std::string("visible:") + output.application + ":" +
                               (output.type == OutputType::File ? path : output.name);
      if (!fleets[i].Start(1, mode.c_str())) return state.SkipWithError("a follower did not start");
    }
    for (int i = 0; i < 3; ++i) {
      const int silent = fleets[i].Collect(
          [&](int, const std::string& line) {
            if (line == "done") return true;
            std::istringstream fields(line);
            int age = 0;
            double p50 = 0, p99 = 0, max = 0;
            if (fields >> age >> p50 >> p99 >> max) {
              const std::string prefix =
                  std::string(kOutputs[i].name) + "_" + std::to_string(age) + "s_";
              state.counters[prefix + "p50_ms"] = p50;
              state.counters[prefix + "p99_ms"] = p99;
              state.counters[prefix + "max_ms"] = max;
            }
            return false;
          },
          kRoundDeadlineMs);
      if (silent != 0) return state.SkipWithError("a follower did not finish");
      fleets[i].Stop();
    }
  }
  unlink(path.c_str());
  // The rest of the benchmark never reloads by its period.
  settings::SetDword(settings::kRoot, "ReloadTime(millisec)", INFINITE);
}

}  // namespace

BENCHMARK(BM_TimeToVisible)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

namespace {
std::vector<std::unique_ptr<RatioRow>> MakeVisibleRows() {
  std::vector<std::unique_ptr<RatioRow>> rows;
  const struct {
    const char* counter;
    const char* label;
  } cases[] = {
      {"file_1s_p99_ms", "time to visible p99 ms, 10 lines/s: file, process 1 s old"},
      {"file_60s_p99_ms", "time to visible p99 ms, 10 lines/s: file, process 60 s old"},
      {"console_1s_p99_ms", "time to visible p99 ms, 10 lines/s: console to a pipe, 1 s old"},
      {"console_60s_p99_ms", "time to visible p99 ms, 10 lines/s: console to a pipe, 60 s old"},
      {"debug_1s_p99_ms", "time to visible p99 ms, 10 lines/s: debugger output, 1 s old"},
      {"debug_60s_p99_ms", "time to visible p99 ms, 10 lines/s: debugger output, 60 s old"},
  };
  for (const auto& c : cases)
    rows.push_back(std::make_unique<RatioRow>(c.label, "BM_TimeToVisible/iterations:1/real_time",
                                              c.counter, RatioRow::kCounter, "<= 200"));
  return rows;
}
const std::vector<std::unique_ptr<RatioRow>> kVisibleRows = MakeVisibleRows();
}  // namespace
