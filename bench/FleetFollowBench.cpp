// The fleet: how soon a change published with orvane-ctl fleet apply reaches the running
// process of the last of N machines, what etcd serves for it, and what the followers cost
// while nothing changes. Each machine is a store of its own on this host, with its
// orvane-fleetd and one orvane-bench-follower (which looks at its routing every millisecond);
// the cluster is three etcd members on loopback, their data on tmpfs.
//
// Follow latency: from the moment orvane-ctl fleet apply (a process of its own) has returned
// until the last machine's process routes by the new level; a machine that sees nothing
// within 5 s counts as 5000 ms. With one member down: member 0 is killed once every machine
// follows, and the followers that watched through it have moved to another member.
//
// Load per change: etcd's own counters (/metrics of every live member) over the changes of a
// run, divided by their number: the gRPC requests and stream messages its clients sent it
// (the JSON gateway's included) and the bytes of both directions, until the machines' records
// that the changes made are written; the followers' lease keepalives of that time count in.
//
// Idle cost: the CPU time of 20 followers over 30 s in which nothing is published (their
// lease keepalives and looks at the machine's processes every 10 s count in).
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "EtcdClient.h"
#include "FollowerFleet.h"
#include "HttpExchange.h"
#include "MachineRecord.h"
#include "RatioTable.h"
#include "fleet/EtcdCluster.h"
#include "fleet/Spawned.h"

extern char** environ;

namespace {

const int kDeadlineMs = 5000;
const unsigned kVerbose = 40;  // level 30 of the probe is written
const unsigned kQuiet = 20;    // level 30 of the probe is suppressed
const int kIdleSeconds = 30;

long long MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

std::string Beside(const char* name) {
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  const std::string path(program, length > 0 ? static_cast<size_t>(length) : 0);
  return path.substr(0, path.rfind('/') + 1) + name;
}

// Runs a tool to its end, its output discarded; whether it exited with status.
bool Run(const std::vector<std::string>& argv, const std::string& store, int status) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::string(*entry).rfind("ORVANE_REGISTRY=", 0) != 0) variables.push_back(*entry);
  variables.push_back("ORVANE_REGISTRY=" + store);
  std::vector<char*> envp, args;
  for (std::string& variable : variables) envp.push_back(&variable[0]);
  envp.push_back(nullptr);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int result = 0;
  waitpid(pid, &result, 0);
  return WIFEXITED(result) && WEXITSTATUS(result) == status;
}

std::string Settings(unsigned level) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(level));
  const std::string root = "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane";
  return "Windows Registry Editor Version 5.00\n\n" + root + "]\n\n" + root +
         "\\Applications Settings\\Follow]\n\"OutputLoggerType\"=dword:00000004\n\n" + root +
         "\\Applications Settings\\Follow\\probe]\n\"DefaultLogLevel\"=dword:" + hex + "\n";
}

// etcd's own count of what its clients sent it, and of the bytes both ways, over members.
struct SEtcdLoad {
  double requests = 0;
  double bytes = 0;
};

SEtcdLoad Load(const CEtcdCluster& cluster, const std::vector<bool>& live) {
  SEtcdLoad load;
  etcd::CHttpExchange http{etcd::SEtcdConnection()};
  for (int i = 0; i < cluster.Size(); ++i) {
    etcd::SHttpAnswer answer;
    std::string problem;
    if (!live[i] || !http.Get(cluster.Endpoint(i) + "/metrics", 5000, answer, problem)) continue;
    std::istringstream lines(answer.body);
    for (std::string line; std::getline(lines, line);) {
      const double value = std::atof(line.c_str() + line.rfind(' ') + 1);
      if ((line.rfind("grpc_server_started_total{", 0) == 0 &&
           line.find("grpc_type=\"unary\"") != std::string::npos) ||
          (line.rfind("grpc_server_msg_received_total{", 0) == 0 &&
           line.find("stream\"") != std::string::npos))
        load.requests += value;
      if (line.rfind("etcd_network_client_grpc_received_bytes_total ", 0) == 0 ||
          line.rfind("etcd_network_client_grpc_sent_bytes_total ", 0) == 0)
        load.bytes += value;
    }
  }
  return load;
}

// A cluster, N machines with their followers, and each machine's running process.
class CBenchFleet {
 public:
  CBenchFleet() {
    char pattern[] = "/dev/shm/orvane-bench-fleet-XXXXXX";
    m_directory = mkdtemp(pattern) != nullptr ? pattern : "";
  }
  ~CBenchFleet() {
    m_processes.Stop();
    for (auto& follower : m_followers) follower->Signal(SIGTERM);
    m_followers.clear();
    m_cluster.reset();
    std::error_code ignored;
    if (!m_directory.empty()) std::filesystem::remove_all(m_directory, ignored);
  }

  bool Start(int machines, std::string& problem) {
    const std::string store = m_directory + "/template.db";
    if (m_directory.empty() ||
        !Run({Beside("orvane-regsvr"), "/s", Beside("../lib/liborvane.so")}, store, 0)) {
      problem = "no registered store";
      return false;
    }
    m_cluster = std::make_unique<CEtcdCluster>(m_directory, 3);
    if (!m_cluster->Start(problem)) return false;
    m_live.assign(3, true);
    etcd::CEtcdClient client(m_cluster->Admin());
    etcd::SRange published;
    if (Publish(kVerbose) == 0 ||
        !client.Range("/orvane/scopes/all/settings", "", published, problem) ||
        published.kvs.empty()) {
      problem = "orvane-ctl fleet apply failed";
      return false;
    }
    const long long first = published.kvs[0].modRevision;
    for (int i = 0; i < machines; ++i) {
      const std::string machine = "m" + std::to_string(i);
      std::error_code failed;
      std::filesystem::copy_file(store, Store(i), failed);
      m_followers.push_back(std::make_unique<CSpawned>());
      if (failed || !m_followers.back()->Start(
                        {Beside("orvane-fleetd"), "--endpoints", m_cluster->Endpoints(),
                         "--machine", machine, "--status-ttl", "30"},
                        {{"ORVANE_REGISTRY", Store(i)}}, "/dev/null")) {
        problem = "a follower did not start";
        return false;
      }
    }
    if (!WaitApplied(machines, first)) {
      problem = "the followers did not apply the first revision";
      return false;
    }
    if (!m_processes.Start(machines, "follow", [this](int i) { return Store(i); })) {
      problem = "the machines' processes did not start";
      return false;
    }
    return true;
  }

  // orvane-ctl fleet apply of the probe at level; when it returned (CLOCK_MONOTONIC ns).
  long long Publish(unsigned level) {
    const std::string file = m_directory + "/level.reg";
    std::ofstream(file) << Settings(level);
    return Run({Beside("orvane-ctl"), "fleet", "apply", file, "--scope", "all", "--endpoints",
                m_cluster->Endpoints()},
               m_directory + "/operator.db", 3)
               ? MonotonicNs()
               : 0;
  }

  void KillMember(int member) {
    m_cluster->Kill(member);
    m_live[member] = false;
  }
  SEtcdLoad Load() const { return ::Load(*m_cluster, m_live); }
  CFollowerFleet& Processes() { return m_processes; }
  const std::vector<std::unique_ptr<CSpawned>>& Followers() const { return m_followers; }

 private:
  std::string Store(int machine) const {
    return m_directory + "/m" + std::to_string(machine) + ".db";
  }

  // Until every machine's record says it applied revision or a later one.
  bool WaitApplied(int machines, long long revision) {
    etcd::CEtcdClient client(m_cluster->Admin());
    return WaitUntil(120000, [&] {
      etcd::SRange range;
      std::string problem;
      if (!client.Range("/orvane/machines/", etcd::PrefixEnd("/orvane/machines/"), range, problem))
        return false;
      int applied = 0;
      for (const etcd::SKeyValue& kv : range.kvs) {
        fleet::SMachineRecord record;
        applied += record.FromJson(kv.value, problem) && record.appliedRevision >= revision;
      }
      return applied == machines;
    });
  }

  std::string m_directory;
  std::unique_ptr<CEtcdCluster> m_cluster;
  std::vector<bool> m_live;
  std::vector<std::unique_ptr<CSpawned>> m_followers;
  CFollowerFleet m_processes;
};

double Percentile(std::vector<double> samples, double share) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, static_cast<size_t>(share * samples.size()))];
}

void BM_FleetFollow(benchmark::State& state) {
  const int machines = static_cast<int>(state.range(0));
  const bool memberDown = state.range(1) != 0;
  const int changes = machines > 50 ? 10 : 20;
  for (auto _ : state) {
    CBenchFleet fleet;
    std::string problem;
    if (!fleet.Start(machines, problem)) return state.SkipWithError(problem.c_str());
    if (memberDown) {
      fleet.KillMember(0);
      std::this_thread::sleep_for(std::chrono::seconds(4));  // its watchers have moved on
    }
    std::vector<double> last, each;
    unsigned level = kVerbose;
    const SEtcdLoad before = fleet.Load();
    for (int change = 0; change < changes; ++change) {
      level = level == kVerbose ? kQuiet : kVerbose;
      const std::string followed = level == kQuiet ? " 1" : " 0";
      const long long returned = fleet.Publish(level);
      if (returned == 0) return state.SkipWithError("orvane-ctl fleet apply failed");
      double slowest = 0;
      const int missed = fleet.Processes().Collect(
          [&](int, const std::string& line) {
            if (line.size() < 2 || line.compare(line.size() - 2, 2, followed) != 0) return false;
            const double ms = std::max(0LL, std::atoll(line.c_str()) - returned) / 1e6;
            each.push_back(ms);
            slowest = std::max(slowest, ms);
            return true;
          },
          kDeadlineMs);
      for (int i = 0; i < missed; ++i) each.push_back(kDeadlineMs);
      last.push_back(missed != 0 ? kDeadlineMs : slowest);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The machines' records after a change are written within a third of their TTL of 30 s.
    std::this_thread::sleep_for(std::chrono::seconds(11));
    const SEtcdLoad after = fleet.Load();
    state.counters["last_p50_ms"] = Percentile(last, 0.50);
    state.counters["last_p99_ms"] = Percentile(last, 0.99);
    state.counters["machine_p99_ms"] = Percentile(each, 0.99);
    state.counters["requests_per_change"] = (after.requests - before.requests) / changes;
    state.counters["kib_per_change"] = (after.bytes - before.bytes) / 1024 / changes;
  }
}

// utime + stime of a process, in clock ticks.
long long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::atoll(field.c_str());
  return ticks;
}

void BM_FleetIdle(benchmark::State& state) {
  const int machines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CBenchFleet fleet;
    std::string problem;
    if (!fleet.Start(machines, problem)) return state.SkipWithError(problem.c_str());
    std::this_thread::sleep_for(std::chrono::seconds(2));  // their start is not idle time
    const SEtcdLoad loadBefore = fleet.Load();
    long long before = 0, after = 0;
    for (const auto& follower : fleet.Followers()) before += CpuTicks(follower->Pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    for (const auto& follower : fleet.Followers()) after += CpuTicks(follower->Pid());
    const double wallS =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const SEtcdLoad loadAfter = fleet.Load();
    const double cpuS =
        static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    state.counters["core_percent"] = 100.0 * cpuS / wallS;
    state.counters["cpu_ms_per_follower_min"] = cpuS * 1000 / machines / (wallS / 60);
    state.counters["requests_per_follower_min"] =
        (loadAfter.requests - loadBefore.requests) / machines / (wallS / 60);
  }
}

}  // namespace

BENCHMARK(BM_FleetFollow)
    ->ArgNames({"machines", "member_down"})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FleetIdle)
    ->ArgName("machines")
    ->Arg(20)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

namespace {

const char kFleet20[] = "BM_FleetFollow/machines:20/member_down:0/iterations:1/real_time";
const char kFleet20Down[] = "BM_FleetFollow/machines:20/member_down:1/iterations:1/real_time";
const char kFleet200[] = "BM_FleetFollow/machines:200/member_down:0/iterations:1/real_time";
const char kFleet200Down[] = "BM_FleetFollow/machines:200/member_down:1/iterations:1/real_time";
const char kFleetIdle[] = "BM_FleetIdle/machines:20/iterations:1/real_time";

const RatioRow kRows[] = {
    {"fleet, 20 machines: last machine p99 ms", kFleet20, "last_p99_ms", RatioRow::kCounter,
     "<= 1000"},
    {"fleet, 20 machines, a member down: last machine p99 ms", kFleet20Down, "last_p99_ms",
     RatioRow::kCounter, "<= 2000"},
    {"fleet, 200 machines: last machine p99 ms", kFleet200, "last_p99_ms", RatioRow::kCounter,
     "<= 1000"},
    {"fleet, 200 machines, a member down: last machine p99 ms", kFleet200Down, "last_p99_ms",
     RatioRow::kCounter, "<= 2000"},
    {"fleet, 20 machines: etcd requests per change", kFleet20, "requests_per_change",
     RatioRow::kCounter, "(for reference)"},
    {"fleet, 20 machines: etcd KiB per change", kFleet20, "kib_per_change", RatioRow::kCounter,
     "(for reference)"},
    {"fleet, 200 machines: etcd requests per change", kFleet200, "requests_per_change",
     RatioRow::kCounter, "(for reference)"},
    {"fleet, 200 machines: etcd KiB per change", kFleet200, "kib_per_change", RatioRow::kCounter,
     "(for reference)"},
    {"fleet, 20 idle followers: % of one core", kFleetIdle, "core_percent", RatioRow::kCounter,
     "<= 0.1"},
};

}  // namespace
