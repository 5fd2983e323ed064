#include "RaiseVerb.h"

#include <ostream>

#include "ErrorText.h"
#include "KeyPlace.h"
#include "LevelArgument.h"
#include "RegKey.h"
#include "RunningProcesses.h"
#include "StoreFile.h"
#include "StoreTransaction.h"
#include "StoreView.h"
#include "TemporaryTarget.h"
#include "TimeText.h"
#include "logregistry/SettingNames.h"

namespace ctl {

namespace {

const SVerbSyntax kSyntax = {
    "raise",
    "orvane-ctl raise APP[/MODULE] LEVEL --for DURATION",
    "a level for a while, which running processes follow at once and drop by themselves",
    "Sets LEVEL for the application APP (all its modules), or for its MODULE, until\n"
    "DURATION has passed. Every running process of APP follows it at once and drops it by\n"
    "itself at its end, even if nobody comes back; a process that starts meanwhile applies\n"
    "it too. The level is kept as TemporaryLogLevel and TemporaryLogLevelUntil (REG_DWORD,\n"
    "seconds since 1970, UTC) at the application's or module's key, which is made when\n"
    "missing. A module's temporary level comes before its application's.\n"
    "\n"
    "  LEVEL            1 to 45, or a name: Error, Warning, Info, Debug_3, ...\n"
    "  --for DURATION   a number and its unit: 90s, 10m, 2h, 1d; the end must come by\n"
    "                   2106-02-07 06:28:15 UTC, the last time its value can hold\n",
    {{"for", true}},
    2,
    2};

// The last second that TemporaryLogLevelUntil, a REG_DWORD of seconds since 1970, can hold:
// 2106-02-07 06:28:15 UTC.
constexpr long long kLastUntil = 0xFFFFFFFFLL;

bool KeyExists(const std::string& path) {
  regtool::CRegKey key;
  return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.Out()) == ERROR_SUCCESS;
}

LONG SetDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value);
}

}  // namespace

const SVerbSyntax& CRaiseVerb::Syntax() const { return kSyntax; }

int CRaiseVerb::Run(const CCtlArguments& arguments) {
  STemporaryTarget target;
  std::string problem;
  if (!target.Parse(arguments.Words()[0], problem)) return Usage(problem);
  const int level = ParseLevelArgument(arguments.Words()[1].c_str());
  if (level == 0)
    return Usage("\"" + arguments.Words()[1] +
                 "\" is no level (1 to 45, or a name such as Debug_3)");
  if (!arguments.Has("for")) return Usage("raise needs --for DURATION");
  long long seconds = 0;
  if (!ParseDuration(arguments.Value("for"), seconds))
    return Usage("\"" + arguments.Value("for") +
                 "\" is no duration (a number and s, m, h or d: 90s, 10m, 2h)");
  const long long now = toolsettings::SecondsNow();
  if (seconds > kLastUntil - now)
    return Usage("--for " + arguments.Value("for") + " ends after " +
                 toolsettings::UtcText(kLastUntil) + ", the last time that " +
                 kTemporaryLogLevelUntilSetting + " (seconds since 1970, a REG_DWORD) can hold");
  const long long until = now + seconds;
  std::string store;
  if (!ExistingStore(store, problem)) return Fail(problem);

  const std::string applications = std::string(kSettingsRootPath) + "\\" + kApplicationsSettingsKey;
  const std::string shownKey = toolsettings::ShownKey(target.Key());
  const std::string inStore = " in " + toolstore::StoreDescription(store);
  regtool::CStoreTransaction transaction;
  if (transaction.Status() != ERROR_SUCCESS)
    return Fail("cannot change " + shownKey + inStore + ": " +
                regtool::Describe(transaction.Status()));
  if (!KeyExists(applications))
    return Fail(toolsettings::ShownKey(applications) + " does not exist" + inStore +
                ": no application's level applies, nor would this one (orvane-ctl explain " +
                target.application + ")");
  std::vector<std::string> made;
  const std::string applicationKey = applications + "\\" + target.application;
  if (!KeyExists(applicationKey)) made.push_back(applicationKey);
  if (!target.module.empty() && !KeyExists(target.Key())) made.push_back(target.Key());
  regtool::CRegKey key;
  LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, target.Key().c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
  if (rc == ERROR_SUCCESS)
    rc = SetDword(key.Get(), kTemporaryLogLevelSetting, static_cast<DWORD>(level));
  if (rc == ERROR_SUCCESS)
    rc = SetDword(key.Get(), kTemporaryLogLevelUntilSetting, static_cast<DWORD>(until));
  if (rc == ERROR_SUCCESS) rc = transaction.Commit();
  if (rc != ERROR_SUCCESS)
    return Fail("cannot change " + shownKey + inStore + ": " + regtool::Describe(rc));

  using regtool::Printable;
  for (const std::string& path : made)
    m_out << "Made the key " << Printable(toolsettings::ShownKey(path)) << ".\n";
  m_out << Printable(target.Shown()) << ": level " << level << " (" << LevelName(level)
        << ") until " << toolsettings::UtcText(until) << ", at " << Printable(shownKey) << inStore
        << ".\n";
  std::vector<SRunningProcess> processes;
  size_t following = 0;
  if (ListRunningProcesses(processes) == ERROR_SUCCESS)
    for (const SRunningProcess& process : processes)
      following += toolsettings::SameName(process.status.application, target.application) ? 1 : 0;
  if (following == 0)
    m_out << "No process of " << Printable(target.application)
          << " runs now; one that starts before the end applies it.\n";
  else
    m_out << following << (following == 1 ? " running process of " : " running processes of ")
          << Printable(target.application) << " follow" << (following == 1 ? "s" : "")
          << " it now.\n";
  return kFine;
}

}  // namespace ctl
