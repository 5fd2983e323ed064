// Live control: how soon running processes follow an operator's orvane-reg add, and what
// they cost while nothing changes. Each run is one measurement (one iteration) whose
// figures are counters, shown in the ratio table.
//
// Follow latency: from the moment orvane-reg add (a process of its own) has returned until a
// follower sees its routing changed (it looks every millisecond, so figures are +-1 ms); a
// follower that sees nothing within 5 s counts as 5000 ms. "Just started": fresh processes,
// the change made as soon as all have registered; "long running": the same processes, up
// for seconds, followed change after change. ReloadTime(millisec) is left at its default.
//
// Idle cost: the CPU time of 50 idle processes (registered, logging nothing) over 30 s, as a
// share of one core; their output is standard error, or a file (whose lines a periodic
// pass hands on, so that the periods then go on waking them).
//
// Periodic load: the reload thread's pass when its period ends, in this process, with 500
// module keys: the full load a changed store needs, and the pass of an unchanged store.
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "ClientSession.h"
#include "FollowerFleet.h"
#include "RatioTable.h"
#include "logregistry/LogRegistry.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"

extern char** environ;

namespace {

const char kApplication[] = "Follow";
const char kProbe[] = "probe";
const int kFollowDeadlineMs = 5000;
const DWORD kVerbose = 40;  // level 30 of the probe is written
const DWORD kQuiet = 20;    // level 30 of the probe is suppressed
const int kIdleSeconds = 30;

long long MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

std::string BesideThisProgram(const char* name) {
  char program[PATH_MAX];
  const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  const std::string path(program, length < sizeof program ? length : 0);
  return path.substr(0, path.rfind('/') + 1) + name;
}

// The operator's command; returns when it has returned (CLOCK_MONOTONIC, ns), 0 on failure.
long long OperatorSetsProbeLevel(DWORD level) {
  const std::string tool = BesideThisProgram("orvane-reg");
  const std::string key = "HKLM\\" + settings::ModuleKey(kApplication, kProbe);
  const std::string data = std::to_string(level);
  const char* const argv[] = {tool.c_str(),      "add", key.c_str(), "/v",
                              "DefaultLogLevel", "/t",  "REG_DWORD", "/d",
                              data.c_str(),      "/f",  nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, tool.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return 0;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? MonotonicNs() : 0;
}

// The followers' settings: their own output (so that a routed level is not the null
// logger's), the probe at kVerbose, and the period given (0: its default).
void PrepareSettings(DWORD period, const std::string& file = "") {
  CClientSession::Get();  // registers the server in the benchmark's store
  if (period == 0)
    settings::DeleteValue(settings::kRoot, "ReloadTime(millisec)");
  else
    settings::SetDword(settings::kRoot, "ReloadTime(millisec)", period);
  settings::SetOutputType(settings::ApplicationKey(kApplication),
                          file.empty() ? OutputType::Debugger : OutputType::File);
  if (file.empty())
    settings::DeleteValue(settings::ApplicationKey(kApplication), "OutputFilename");
  else
    settings::SetString(settings::ApplicationKey(kApplication), "OutputFilename", file);
  settings::SetDword(settings::ModuleKey(kApplication, kProbe), "DefaultLogLevel", kVerbose);
}

// The rest of the benchmark never reloads by its period.
void RestoreSettings() { settings::SetDword(settings::kRoot, "ReloadTime(millisec)", INFINITE); }

class CLatencies {
 public:
  void Add(double milliseconds) { m_samples.push_back(milliseconds); }
  void Report(benchmark::State& state) {
    std::sort(m_samples.begin(), m_samples.end());
    const auto at = [this](double share) {
      if (m_samples.empty()) return 0.0;
      return m_samples[std::min(m_samples.size() - 1,
                                static_cast<size_t>(share * m_samples.size()))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = m_samples.empty() ? 0.0 : m_samples.back();
    state.counters["samples"] = static_cast<double>(m_samples.size());
  }

 private:
  std::vector<double> m_samples;
};

// One change of the probe's level, and how long each follower took to follow it.
bool FollowOneChange(CFollowerFleet& fleet, DWORD& level, CLatencies& latencies) {
  level = level == kVerbose ? kQuiet : kVerbose;
  const std::string followed = level == kQuiet ? " 1" : " 0";
  const long long returned = OperatorSetsProbeLevel(level);
  if (returned == 0) return false;
  const int missed = fleet.Collect(
      [&](int, const std::string& line) {
        if (line.size() < 2 || line.compare(line.size() - 2, 2, followed) != 0) return false;
        // A follower may see the commit before the tool has ended: that is 0 ms.
        const long long seen = std::atoll(line.c_str());
        latencies.Add(std::max(0LL, seen - returned) / 1e6);
        return true;
      },
      kFollowDeadlineMs);
  for (int i = 0; i < missed; ++i) latencies.Add(kFollowDeadlineMs);
  return true;
}

void BM_FollowLatency(benchmark::State& state) {
  const int processes = static_cast<int>(state.range(0));
  const bool longRunning = state.range(1) != 0;
  for (auto _ : state) {
    PrepareSettings(0);
    DWORD level = kVerbose;
    CLatencies latencies;
    CFollowerFleet fleet;
    if (longRunning) {
      if (!fleet.Start(processes, "follow")) return state.SkipWithError("followers did not start");
      std::this_thread::sleep_for(std::chrono::seconds(3));
      for (int change = 0; change < (processes == 1 ? 40 : 8); ++change) {
        if (!FollowOneChange(fleet, level, latencies))
          return state.SkipWithError("orvane-reg failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    } else {
      for (int round = 0; round < (processes == 1 ? 40 : 6); ++round) {
        if (!fleet.Start(processes, "follow"))
          return state.SkipWithError("followers did not start");
        if (!FollowOneChange(fleet, level, latencies))
          return state.SkipWithError("orvane-reg failed");
        fleet.Stop();
      }
    }
    fleet.Stop();
    latencies.Report(state);
  }
  RestoreSettings();
}

// CPU time (ns) of each follower, asked for at once.
std::vector<long long> CpuTimes(CFollowerFleet& fleet) {
  std::vector<long long> times(static_cast<size_t>(fleet.Size()), -1);
  fleet.Tell("cpu");
  fleet.Collect(
      [&](int follower, const std::string& line) {
        times[static_cast<size_t>(follower)] = std::atoll(line.c_str());
        return true;
      },
      kFollowDeadlineMs);
  return times;
}

void BM_IdleCost(benchmark::State& state) {
  const int processes = static_cast<int>(state.range(0));
  const DWORD period = static_cast<DWORD>(state.range(1));
  const std::string file = state.range(2) != 0 ? ShmPath("idle.log") : "";
  for (auto _ : state) {
    PrepareSettings(period, file);
    CFollowerFleet fleet;
    if (!fleet.Start(processes, "idle")) return state.SkipWithError("followers did not start");
    std::this_thread::sleep_for(std::chrono::seconds(1));  // their start is not idle time
    const auto start = std::chrono::steady_clock::now();
    const std::vector<long long> before = CpuTimes(fleet);
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const std::vector<long long> after = CpuTimes(fleet);
    const double wallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
    double cpuNs = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      if (before[i] < 0 || after[i] < 0) return state.SkipWithError("a follower did not answer");
      cpuNs += static_cast<double>(after[i] - before[i]);
    }
    fleet.Stop();
    state.counters["core_percent"] = 100.0 * cpuNs / wallNs;
    state.counters["cpu_us_per_process_s"] = cpuNs / 1e3 / processes / (wallNs / 1e9);
  }
  if (!file.empty()) unlink(file.c_str());
  RestoreSettings();
}

// changed: 0, the pass of a changed store (the notices fired), which loads; 1, the pass
// of a store unchanged since the last load.
void BM_PeriodicLoad(benchmark::State& state) {
  const bool unchanged = state.range(0) != 0;
  CClientSession& session = CClientSession::Get();
  session.SetOutput(OutputType::None);
  session.ConfigureModules(500, 30);
  // A registry of this benchmark's own (the server's is out of reach in its library).
  CLogRegistry* registry = CLogRegistrySingleton::instance();
  registry->RegisterApplication("Billing", "bench");
  // Its reload thread follows the changes above; once it has, the store stays as it is.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (FAILED(registry->Reload())) return state.SkipWithError("the load failed");
  const DWORD serial = registry->ReloadThread().NoticeSerial();
  if (unchanged && serial == 0) return state.SkipWithError("the change notices are not armed");
  for (auto _ : state)
    if (FAILED(registry->ReloadIfChanged(unchanged ? serial : 0)))
      return state.SkipWithError("the load failed");
  state.counters["us_per_pass"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  session.ConfigureModules(0, 30);
}

}  // namespace

BENCHMARK(BM_FollowLatency)
    ->ArgNames({"processes", "long_running"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodicLoad)->ArgName("unchanged")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleCost)
    ->ArgNames({"processes", "period_ms", "file"})
    ->Args({50, 0, 0})
    ->Args({50, 1000, 0})
    ->Args({50, 1000, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

namespace {

const char kFollow1New[] = "BM_FollowLatency/processes:1/long_running:0/iterations:1/real_time";
const char kFollow1Old[] = "BM_FollowLatency/processes:1/long_running:1/iterations:1/real_time";
const char kFollow50New[] = "BM_FollowLatency/processes:50/long_running:0/iterations:1/real_time";
const char kFollow50Old[] = "BM_FollowLatency/processes:50/long_running:1/iterations:1/real_time";
const char kIdleDefault[] = "BM_IdleCost/processes:50/period_ms:0/file:0/iterations:1/real_time";
const char kIdle1000[] = "BM_IdleCost/processes:50/period_ms:1000/file:0/iterations:1/real_time";
const char kIdle1000File[] =
    "BM_IdleCost/processes:50/period_ms:1000/file:1/iterations:1/real_time";

const char kPassChanged[] = "BM_PeriodicLoad/unchanged:0";
const char kPassUnchanged[] = "BM_PeriodicLoad/unchanged:1";

const RatioRow kRows[] = {
    {"follow, 1 process just started: p99 ms", kFollow1New, "p99_ms", RatioRow::kCounter, "<= 100"},
    {"follow, 1 process just started: max ms", kFollow1New, "max_ms", RatioRow::kCounter, "<= 250"},
    {"follow, 1 process long running: p99 ms", kFollow1Old, "p99_ms", RatioRow::kCounter, "<= 100"},
    {"follow, 1 process long running: max ms", kFollow1Old, "max_ms", RatioRow::kCounter, "<= 250"},
    {"follow, 50 processes just started: p99 ms", kFollow50New, "p99_ms", RatioRow::kCounter,
     "<= 100"},
    {"follow, 50 processes just started: max ms", kFollow50New, "max_ms", RatioRow::kCounter,
     "<= 250"},
    {"follow, 50 processes long running: p99 ms", kFollow50Old, "p99_ms", RatioRow::kCounter,
     "<= 100"},
    {"follow, 50 processes long running: max ms", kFollow50Old, "max_ms", RatioRow::kCounter,
     "<= 250"},
    {"periodic pass, 500 modules, store unchanged: us", kPassUnchanged, "us_per_pass",
     RatioRow::kCounter, "<= 10"},
    {"periodic pass, 500 modules: changed / unchanged store (time)", kPassChanged, kPassUnchanged,
     RatioRow::kTime, "(for reference)"},
    {"idle, 50 processes, default period: % of one core", kIdleDefault, "core_percent",
     RatioRow::kCounter, "(no target)"},
    {"idle, 50 processes, period 1000 ms: % of one core", kIdle1000, "core_percent",
     RatioRow::kCounter, "<= 0.1"},
    {"idle, 50 processes, period 1000 ms, file output: % of one core", kIdle1000File,
     "core_percent", RatioRow::kCounter, "(for reference)"},
};

}  // namespace
