// The processes that use Orvane with the store, as their status records describe them.
#pragma once

#include <orvane/platform/types.h>

#include <string>
#include <vector>

#include "SettingsCheck.h"
#include "logregistry/StatusRecord.h"

namespace ctl {

struct SRunningProcess {
  DWORD pid = 0;
  DWORD uid = 0;
  long long lastLoad = 0;  // seconds since 1970, UTC: when the record was last published
  SProcessStatus status;
};

// In order of process id; a Win32 code (ERROR_FILE_NOT_FOUND: no store).
LONG ListRunningProcesses(std::vector<SRunningProcess>& processes);

// Their applications' registered modules, as a check takes them.
std::vector<toolsettings::SRegisteredModule> RegisteredModules(
    const std::vector<SRunningProcess>& processes);

}  // namespace ctl
