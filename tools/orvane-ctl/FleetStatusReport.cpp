#include "FleetStatusReport.h"

#include <map>
#include <ostream>

#include "CtlVerb.h"
#include "ErrorText.h"
#include "FleetScope.h"
#include "MachineRecord.h"
#include "TimeText.h"

namespace ctl {

namespace {

using nlohmann::json;

struct SMachineLine {
  fleet::SMachineRecord record;
  long long latest = 0;  // the latest revision of the records of its scopes
};

std::string Ago(long long seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 120) return std::to_string(seconds) + " s ago";
  if (seconds < 7200) return std::to_string(seconds / 60) + " min ago";
  return std::to_string(seconds / 3600) + " h ago";
}

json AsJson(const SMachineLine& line) {
  const fleet::SMachineRecord& record = line.record;
  json processes = json::array();
  for (const fleet::SMachineProcess& process : record.processes)
    processes.push_back({{"pid", process.pid},
                         {"application", process.application},
                         {"modules", process.modules},
                         {"output", process.output},
                         {"error", process.error}});
  return {
      {"machine", record.machine},
      {"groups", record.groups},
      {"applied_revision", record.appliedRevision},
      {"latest_revision", line.latest},
      {"behind", line.latest > record.appliedRevision ? line.latest - record.appliedRevision : 0},
      {"applied_at", record.appliedAt},
      {"connected", record.connectedSince != 0},
      {"error", record.error},
      {"processes", processes},
      {"updated", record.updated}};
}

}  // namespace

CFleetStatusReport::CFleetStatusReport(const fleet::SFleetConfig& config, std::ostream& out,
                                       std::ostream& err)
    : m_client(config.connection), m_layout(config.prefix), m_out(out), m_err(err) {}

int CFleetStatusReport::Run(bool asJson) {
  etcd::SRange machines;
  etcd::SRange scopes;
  std::string problem;
  if (!m_client.Range(m_layout.MachinesPrefix(), etcd::PrefixEnd(m_layout.MachinesPrefix()),
                      machines, problem) ||
      !m_client.Range(m_layout.ScopesPrefix(), etcd::PrefixEnd(m_layout.ScopesPrefix()), scopes,
                      problem)) {
    m_err << "orvane-ctl: " << problem << std::endl;
    return kFinding;
  }
  std::map<std::string, long long> scopeRevision;
  for (const etcd::SKeyValue& kv : scopes.kvs) {
    std::string scope;
    fleet::CFleetLayout::EKind kind;
    if (!m_layout.ParseScopeKey(kv.key, scope, kind)) continue;
    long long& latest = scopeRevision[scope];
    latest = std::max(latest, kv.modRevision);
  }
  std::vector<SMachineLine> lines;
  for (const etcd::SKeyValue& kv : machines.kvs) {
    SMachineLine line;
    if (!line.record.FromJson(kv.value, problem)) continue;
    for (const std::string& scope : fleet::MachineScopes(line.record.machine, line.record.groups))
      line.latest = std::max(line.latest, scopeRevision[scope]);
    lines.push_back(line);
  }
  bool errors = false;
  for (const SMachineLine& line : lines) errors = errors || !line.record.error.empty();
  if (asJson) {
    json list = json::array();
    for (const SMachineLine& line : lines) list.push_back(AsJson(line));
    m_out << json{{"revision", machines.revision}, {"machines", list}}.dump(
                 2, ' ', false, json::error_handler_t::replace)
          << "\n";
    return errors ? kFinding : kFine;
  }
  const long long now = toolsettings::SecondsNow();
  using regtool::Printable;
  for (const SMachineLine& line : lines) {
    const fleet::SMachineRecord& record = line.record;
    std::string groups;
    for (const std::string& group : record.groups) groups += (groups.empty() ? "" : ", ") + group;
    m_out << "machine " << Printable(record.machine)
          << (groups.empty() ? "" : " (groups " + Printable(groups) + ")") << "\n";
    m_out << "  applied      "
          << (record.appliedRevision == 0 ? std::string("nothing yet")
                                          : "revision " + std::to_string(record.appliedRevision) +
                                                ", " + Ago(now - record.appliedAt))
          << (line.latest > record.appliedRevision
                  ? "; behind: its scopes are at revision " + std::to_string(line.latest)
                  : "; up to date")
          << (record.connectedSince == 0 ? "; etcd out of its reach" : "") << "\n";
    for (const fleet::SMachineProcess& process : record.processes)
      m_out << "  process      " << process.pid << " " << Printable(process.application) << ": "
            << Printable(process.modules.empty() ? "no modules" : process.modules) << "; "
            << Printable(process.output)
            << (process.error.empty() ? "" : "; error: " + Printable(process.error)) << "\n";
    if (!record.error.empty()) m_out << "  last error   " << Printable(record.error) << "\n";
  }
  m_out << (lines.empty()
                ? "No machine"
                : std::to_string(lines.size()) + (lines.size() == 1 ? " machine" : " machines"))
        << " follow" << (lines.size() > 1 ? "" : "s") << " the fleet at " << m_client.Endpoint()
        << " (revision " << machines.revision << ").\n";
  return errors ? kFinding : kFine;
}

}  // namespace ctl
