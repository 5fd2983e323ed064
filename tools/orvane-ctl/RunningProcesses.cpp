#include "RunningProcesses.h"

#include <orvane/platform/ProcessStatus.h>

#include <algorithm>

namespace ctl {

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01, and per second.
constexpr unsigned long long kUnixEpochInFileTime = 116444736000000000ULL;
constexpr unsigned long long kTicksPerSecond = 10000000ULL;

BOOL Collect(const ORVANE_PROCESS_STATUS* record, LPVOID context) {
  SRunningProcess process;
  process.pid = record->dwProcessId;
  process.uid = record->dwUserId;
  const unsigned long long ticks =
      (static_cast<unsigned long long>(record->ftPublished.dwHighDateTime) << 32) |
      record->ftPublished.dwLowDateTime;
  process.lastLoad = ticks > kUnixEpochInFileTime
                         ? static_cast<long long>((ticks - kUnixEpochInFileTime) / kTicksPerSecond)
                         : 0;
  process.status = ParseStatusText(std::string(record->lpText, record->cbText));
  static_cast<std::vector<SRunningProcess>*>(context)->push_back(process);
  return TRUE;
}

}  // namespace

LONG ListRunningProcesses(std::vector<SRunningProcess>& processes) {
  processes.clear();
  const LONG rc = OrvaneEnumProcessStatus(&Collect, &processes);
  std::sort(processes.begin(), processes.end(),
            [](const SRunningProcess& a, const SRunningProcess& b) { return a.pid < b.pid; });
  return rc;
}

std::vector<toolsettings::SRegisteredModule> RegisteredModules(
    const std::vector<SRunningProcess>& processes) {
  std::vector<toolsettings::SRegisteredModule> modules;
  for (const SRunningProcess& process : processes)
    for (const SStatusModule& module : process.status.modules)
      modules.push_back({process.status.application, module.name});
  return modules;
}

}  // namespace ctl
