#include "MachineStatus.h"

#include "Base64.h"
#include "OutputChoice.h"
#include "RunningProcesses.h"

namespace fleetd {

using nlohmann::json;

std::vector<fleet::SMachineProcess> CurrentProcesses() {
  std::vector<ctl::SRunningProcess> running;
  std::vector<fleet::SMachineProcess> processes;
  if (ctl::ListRunningProcesses(running) != ERROR_SUCCESS) return processes;
  for (const ctl::SRunningProcess& process : running) {
    fleet::SMachineProcess entry;
    entry.pid = process.pid;
    entry.application = process.status.application;
    for (const SStatusModule& module : process.status.modules)
      entry.modules +=
          (entry.modules.empty() ? "" : ", ") + module.name + " " + std::to_string(module.level);
    entry.output = ctl::DescribeOutput(process.status.output, process.status.file);
    entry.error = process.status.error;
    processes.push_back(entry);
  }
  return processes;
}

CMachineStatus::CMachineStatus(const fleet::CFleetLayout& layout, long long ttlSeconds)
    : m_layout(layout), m_ttl(ttlSeconds) {}

bool CMachineStatus::KeepLease(etcd::CEtcdClient& client, long long now, std::string& problem) {
  if (m_lease != 0 && now < m_keptUntil) return true;
  if (m_lease != 0) {
    long long left = 0;
    if (!client.LeaseKeepAlive(m_lease, left, problem)) return false;
    if (left > 0) {
      m_keptUntil = now + m_ttl / 3;
      return true;
    }
    m_lease = 0;  // lapsed, and the record with it
    m_written.clear();
  }
  if (!client.LeaseGrant(m_ttl, m_lease, problem)) return false;
  m_keptUntil = now + m_ttl / 3;
  m_written.clear();
  return true;
}

bool CMachineStatus::Publish(etcd::CEtcdClient& client, fleet::SMachineRecord record, long long now,
                             std::string& problem) {
  if (!KeepLease(client, now, problem)) return false;
  record.updated = 0;
  const std::string unstamped = record.ToJson();
  if (unstamped == m_written) return true;
  record.updated = now;
  json answer;
  const json put = {{"key", etcd::Base64Encode(m_layout.MachineKey(record.machine))},
                    {"value", etcd::Base64Encode(record.ToJson())},
                    {"lease", std::to_string(m_lease)}};
  if (!client.Call("/v3/kv/put", put, answer, problem)) return false;
  m_written = unstamped;
  return true;
}

void CMachineStatus::Withdraw(etcd::CEtcdClient& client) {
  std::string problem;
  if (m_lease != 0) client.LeaseRevoke(m_lease, problem);
  m_lease = 0;
  m_written.clear();
}

}  // namespace fleetd
