#include "logregistry/LogRegistry.h"

#include <ace/Configuration.h>

#include <chrono>
#include <cstdio>
#include <new>

#include <orvane/eventsvc.h>
#include <orvane/platform/AceRegistryConfiguration.h>
#include <orvane/platform/ProcessStatus.h>
#include <orvane/platform/RegistryTransaction.h>

#include "serverkit/ClassIdText.h"
#include "serverkit/ModuleState.h"
#include "sinks/LineWriter.h"
#include "sinks/Logger.h"
#include "sinks/OutputBuffer.h"

namespace {

const size_t kNoticeSize = 256;
// The module that the registry's notice of an override names, as the output's notices do.
const char kOverrideModule[] = "Orvane";

// The event service's class registration: whether the event output can exist. A plain
// array, never destroyed: the reload thread may still read it while the process exits.
const char* EventServiceClassKey() {
  static char path[sizeof "CLSID\\" + kClassIdTextSize];
  static const bool made = [] {
    char text[kClassIdTextSize];
    if (FAILED(ClassIdText(CLSID_EventService, text))) return false;
    std::snprintf(path, sizeof path, "CLSID\\%s", text);
    return true;
  }();
  return made ? path : "CLSID";
}

HRESULT ReloadTheRegistry(DWORD unchangedSince) {
  CLogRegistry* registry = CLogRegistrySingleton::instance();
  return registry != nullptr ? registry->ReloadIfChanged(unchangedSince) : E_FAIL;
}

bool ReadInteger(ACE_Configuration& config, const ACE_Configuration_Section_Key& key,
                 const char* name, u_int& value) {
  return config.get_integer_value(key, name, value) == 0;
}

// Levels above 45 count as 45; the comparison is unsigned, so 0xFFFFFFFF is 45 too.
LONG ClampLevel(u_int value) { return StoredLevel(value); }

// Set once the threads are being stopped, which an unload does: a pin then would wait for the
// loader's lock that the unloading thread holds, and come too late anyway.
std::atomic<bool> g_unloading{false};
std::atomic<bool> g_pinned{false};

// An output that has taken nothing for a stall period may keep a thread of this module in a
// write (or a wait for room) for as long as its reader likes. Such a module must never be
// unmapped under the thread: it stays loaded for the rest of the process.
void PinModuleAfterStall() {
  if (g_unloading.load() || g_pinned.exchange(true)) return;
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCSTR>(&PinModuleAfterStall), &self);
}

}  // namespace

LONG CLogRegistry::s_liveCount = 0;

CLogRegistry::CLogRegistry(DWORD writeOutPeriodMs)
    : m_reloadThread(&ReloadTheRegistry), m_override(CEnvironmentOverride::FromEnvironment()),
      m_outputs(m_applicationName), m_selection(m_outputs),
      m_lineWriter(new CLineWriter(writeOutPeriodMs)) {
  InterlockedIncrement(&s_liveCount);
  g_unloading.store(false);
  FillLevelTable(m_defaultTable, kDefaultLogLevel);
  m_outputs.ServeBy(*m_lineWriter);
  COutputBuffer::SetStallHandler(&PinModuleAfterStall);
  // Without the thread each line still goes out, on its caller.
  m_lineWriter->Start();
  ApplyFlushOnFatalSignal(true);
  m_reloadThread.Watch(HKEY_LOCAL_MACHINE, kSettingsRootPath);
  m_reloadThread.Watch(HKEY_CLASSES_ROOT, EventServiceClassKey());
  m_reloadThread.Start(static_cast<DWORD>(m_reloadTime));
}

CLogRegistry::~CLogRegistry() {
  // An unload has stopped the threads already (StopForUnload); this is for other owners.
  StopThreads(kStopTimeoutMs);
  ApplyFlushOnFatalSignal(false);
  OrvaneWithdrawProcessStatus();
  // The outputs, destroyed after this body, write out what is left as they go.
  delete m_lineWriter;

  for (auto& module : m_modules) delete module.second;
  m_modules.clear();
  InterlockedDecrement(&s_liveCount);
}

namespace {
CLogRegistry* g_forkingRegistry = nullptr;
}  // namespace

// Registered before the first load, never under the registry's lock: a fork on another
// thread holds the platform's list of handlers while it runs them, and the registry's prepare
// handler takes that lock. The platform runs its own prepare handlers after its callers', so
// the registry's lock is taken before the store's, the order in which a load takes them.
void CLogRegistry::WatchForks() {
  [[maybe_unused]] static const BOOL watching =
      OrvaneRegisterForkHandlers(&BeforeFork, &AfterForkInParent, &AfterForkInChild);
}

void WINAPI CLogRegistry::BeforeFork() {
  g_forkingRegistry = CLogRegistrySingleton::Existing();
  if (g_forkingRegistry == nullptr) return;
  g_forkingRegistry->m_lock.acquire();
  g_forkingRegistry->m_reloadThread.LockForFork();
  g_forkingRegistry->m_outputs.BeforeFork();
}

void WINAPI CLogRegistry::AfterForkInParent() {
  if (g_forkingRegistry == nullptr) return;
  g_forkingRegistry->m_outputs.AfterForkInParent();
  g_forkingRegistry->m_reloadThread.UnlockAfterFork();
  g_forkingRegistry->m_lock.release();
}

// The child's one thread did not take the parent's lock as far as the mutex can tell (it
// has another thread id), so it cannot release it: the child starts on a fresh lock. The
// parent's reload thread is not in the child: the child gets one of its own, so that a
// forked worker follows the settings as any process does. The line writer is not restarted:
// the child drops the parent's queued lines (the parent writes them), and writes its own on
// the logging threads (see CLineWriter::ForgetThreadAfterFork).
void WINAPI CLogRegistry::AfterForkInChild() {
  if (g_forkingRegistry == nullptr) return;
  g_forkingRegistry->m_lineWriter->ForgetThreadAfterFork();
  g_forkingRegistry->m_outputs.AfterForkInChild();
  new (&g_forkingRegistry->m_lock) ACE_Recursive_Thread_Mutex();
  g_forkingRegistry->m_reloadThread.UnlockAfterFork();
  g_forkingRegistry->m_reloadThread.RestartInChild();
}

void CLogRegistry::PrepareForProcessExit() {
  ApplyFlushOnFatalSignal(false);
  m_reloadThread.Stop();
  OrvaneWithdrawProcessStatus();
  // An output that takes nothing costs the exit one stall period, no more.
  m_lineWriter->RequestStop();
  FlushOutputs();
}

bool CLogRegistry::StopThreads(DWORD milliseconds) {
  g_unloading.store(true);
  m_reloadThread.RequestStop();
  m_lineWriter->RequestStop();
  const auto start = std::chrono::steady_clock::now();
  if (!m_reloadThread.WaitForStop(milliseconds)) return false;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
  return m_lineWriter->WaitForEnd(spent < milliseconds ? milliseconds - static_cast<DWORD>(spent)
                                                       : 0);
}

void CLogRegistry::ApplyFlushOnFatalSignal(bool on) {
  Guard guard(m_lock);
  if (on == m_flushOnFatalSignal) return;
  m_flushOnFatalSignal = on;
  OrvaneSetFatalSignalRoutine(on ? &CLogRegistry::WriteOutOnFatalSignal : nullptr, this);
}

// Async-signal-safe: see COutputBuffer::WriteOutFromSignal. The output in force goes first:
// it holds the lines that matter, should the process be killed during the write-out.
void WINAPI CLogRegistry::WriteOutOnFatalSignal(void* self) {
  CLogRegistry* registry = static_cast<CLogRegistry*>(self);
  registry->m_outputs.WriteOutFromSignal(registry->m_selection.Current());
}

const ACE_TCHAR* CLogRegistry::name() { return "CLogRegistry"; }

const ACE_TCHAR* CLogRegistry::dll_name() { return ModulePath(); }

LevelTable* CLogRegistry::FindOrAddModule(const std::string& moduleName) {
  auto found = m_modules.find(moduleName);
  if (found != m_modules.end()) return found->second;
  LevelTable* table = new LevelTable;
  CopyLevelTable(m_defaultTable, *table);
  m_modules.emplace(moduleName, table);
  return table;
}

HRESULT CLogRegistry::RegisterModule(const char* moduleName, std::atomic<LevelTable*>* table) {
  WatchForks();
  Guard guard(m_lock);
  LevelTable* moduleTable = FindOrAddModule(moduleName);
  table->store(moduleTable, std::memory_order_release);
  m_registeredModules.insert(moduleName);

  Reload();

  // snprintf cuts a long name safely: the notice keeps its first 255 characters.
  char notice[kNoticeSize];
  std::snprintf(notice, sizeof notice, "The Module \"%s\" registered to the LogRegistry",
                moduleName);
  if (CLogger* logger = LevelTableEntry(*moduleTable, kNoticeLevel))
    logger->Write(moduleName, kNoticeLevel, notice);
  return S_OK;
}

HRESULT CLogRegistry::RegisterApplication(const char* applicationName, const char* moduleName) {
  char notice[kNoticeSize];
  std::snprintf(notice, sizeof notice, "The application \"%s\" registered to the LogRegistry",
                applicationName);
  WatchForks();
  {
    Guard guard(m_lock);
    m_applicationName.Set(applicationName);
  }
  Reload();
  CurrentLogger()->Write(moduleName, kNoticeLevel, notice);
  return S_OK;
}

void CLogRegistry::FillLevelTable(LevelTable& table, int level) {
  table.Route(level, m_selection.Current(), m_outputs.Nowhere());
}

// A process given a level or an output of its own is never silenced: its user asked to see.
void CLogRegistry::SelectOutputLogger(bool silenced) {
  if (m_selection.Select(m_override.Output(m_output), silenced && !m_override.InForce()))
    m_tablesDirty = true;
}

// Also when the load chose no output (no Applications Settings key) or could not read the
// store: a developer's override works without any settings. The store's levels are laid
// into the tables first; the override's then replace those it names.
void CLogRegistry::ApplyEnvironmentOverride() {
  if (!m_override.InForce()) return;
  if (m_override.OverridesOutput() && m_selection.Select(m_override.Output(m_output), false))
    RefillAllTables();
  const int allModules = m_override.AllModulesLevel();
  if (allModules >= 0) FillLevelTable(m_defaultTable, allModules);
  for (auto& module : m_modules) {
    const int level = m_override.LevelOf(module.first);
    if (level >= 0) FillLevelTable(*module.second, level);
  }
}

// Once, at the first load: the program's user sees that the store is not in charge (or
// why the variable they set does nothing).
void CLogRegistry::AnnounceEnvironmentOverride() {
  if (m_overrideAnnounced) return;
  m_overrideAnnounced = true;
  std::string notice;
  if (m_override.InForce()) {
    notice = "The environment overrides the store for this process:";
    if (m_override.OverridesLevels())
      notice += std::string(" ") + kLevelOverrideVariable + "=" + m_override.LevelText();
    if (m_override.OverridesOutput())
      notice += std::string(" ") + kOutputOverrideVariable + "=" + m_override.OutputText();
  }
  if (!m_override.Problem().empty()) notice += (notice.empty() ? "" : "; ") + m_override.Problem();
  if (notice.empty()) return;
  if (notice.size() >= kNoticeSize) notice.resize(kNoticeSize - 1);
  CurrentLogger()->Write(kOverrideModule, kNoticeLevel, notice.c_str());
}

void CLogRegistry::RefillAllTables() {
  FillLevelTable(m_defaultTable, m_defaultLevelInForce);
  for (auto& module : m_modules) CopyLevelTable(m_defaultTable, *module.second);
}

HRESULT CLogRegistry::Reload() {
  WatchForks();
  // The store objects are made and freed under the lock, which fork takes: a forked child
  // never inherits an allocation of a load half made.
  Guard guard(m_lock);
  ACE_Configuration_Win32Registry config(HKEY_LOCAL_MACHINE);
  ACE_Configuration_Section_Key root;
  // A rotated file is reopened by name whether or not the store can be read.
  m_outputs.ReopenIfMoved();
  // Read before the store: a change after this is one the notices will report.
  const DWORD notice = m_reloadThread.NoticeSerial();
  m_loadedUnderNotice = 0;
  HRESULT hr = E_FAIL;
  {
    // One consistent view for the whole load: an operator's import is seen whole or not at
    // all, and the store is locked once rather than once per value.
    CRegistryReadSnapshot snapshot;
    if (config.expand_path(config.root_section(), kSettingsRootPath, root, 1) == 0) {
      ReadGlobalSettings(config, root);
      ReadApplicationSettings(config, root);
      m_loadedUnderNotice = notice;
      hr = S_OK;
    }
  }
  ApplyEnvironmentOverride();
  AnnounceEnvironmentOverride();
  if (SUCCEEDED(hr)) PublishStatus();
  // A load hands the queued lines on, as a client that calls Reload expects, but to the
  // writer: they go out at once, and never on this thread under the registry's lock.
  m_lineWriter->WriteOutSoon();
  // The writer needs no periodic passes; only a failed load is tried again at the next period.
  m_reloadThread.SetPeriodicPassesNeeded(FAILED(hr));
  return hr;
}

HRESULT CLogRegistry::ReloadIfChanged(DWORD unchangedSince) {
  WatchForks();
  Guard guard(m_lock);
  if (unchangedSince == 0 || unchangedSince != m_loadedUnderNotice) return Reload();
  return S_OK;
}

void CLogRegistry::ReadGlobalSettings(ACE_Configuration& config,
                                      const ACE_Configuration_Section_Key& root) {
  u_int value = 0;
  if (ReadInteger(config, root, kReloadTimeSetting, value)) {
    m_reloadTime = static_cast<LONG>(value);
    m_reloadThread.SetPeriod(value);
  }
  m_output.truncate = ReadInteger(config, root, kTruncateOutputFileSetting, value) && value != 0;
  g_timestamp.store(ReadInteger(config, root, kTimestampSetting, value) && value != 0);
  g_threadId.store(ReadInteger(config, root, kThreadIdSetting, value) && value != 0);
  m_suppressUnknownApplications =
      ReadInteger(config, root, kSuppressUnknownApplicationsSetting, value) && value != 0;
  ApplyFlushOnFatalSignal(!ReadInteger(config, root, kFlushOnFatalSignalSetting, value) ||
                          value != 0);
  if (ReadInteger(config, root, kOutputLoggerTypeSetting, value))
    m_output.type = OutputTypeFromStored(value);
  ACE_TString filename;
  if (config.get_string_value(root, kOutputFilenameSetting, filename) == 0)
    m_output.filename = filename.c_str();
  else
    m_output.filename.clear();
}

void CLogRegistry::ReadApplicationSettings(ACE_Configuration& config,
                                           const ACE_Configuration_Section_Key& root) {
  ACE_Configuration_Section_Key applications;
  if (config.expand_path(root, kApplicationsSettingsKey, applications, 0) != 0) return;

  // An empty name names no key: such a load takes the steps of an unknown application.
  ACE_Configuration_Section_Key application;
  const char* const applicationName = m_applicationName.Text();
  const bool known = *applicationName != '\0' &&
                     config.expand_path(applications, applicationName, application, 0) == 0;
  if (!known) {
    m_applicationTemporary = STemporaryLevel();
    m_moduleTemporaries.clear();
    m_defaultLevelInForce = m_defaultLogLevel;
    ScheduleTemporaryLevelsEnd();
    SelectOutputLogger(m_suppressUnknownApplications);
    RefillAllTables();
    return;
  }

  u_int value = 0;
  if (ReadInteger(config, application, kOutputLoggerTypeSetting, value) &&
      OutputTypeFromStored(value) != OutputType::UseRoot)
    m_output.type = OutputTypeFromStored(value);
  ACE_TString filename;
  if (config.get_string_value(application, kOutputFilenameSetting, filename) == 0)
    m_output.filename = filename.c_str();
  SelectOutputLogger(false);

  if (ReadInteger(config, application, kDefaultLogLevelSetting, value))
    m_defaultLogLevel = ClampLevel(value);
  const ULONGLONG now = SecondsSince1970();
  m_applicationTemporary = ReadTemporaryLevel(config, application, now);
  const LONG inForce =
      m_applicationTemporary.inForce ? m_applicationTemporary.level : m_defaultLogLevel;
  if (inForce != m_defaultLevelInForce) {
    m_defaultLevelInForce = inForce;
    m_tablesDirty = true;
  }
  if (m_tablesDirty) {
    RefillAllTables();
    m_tablesDirty = false;
  }

  m_moduleTemporaries.clear();
  ACE_TString moduleName;
  for (int index = 0; config.enumerate_sections(application, index, moduleName) == 0; ++index) {
    ACE_Configuration_Section_Key module;
    if (config.expand_path(application, moduleName.c_str(), module, 0) != 0) continue;
    // A module key without a readable level follows the application's level. A temporary
    // level comes first: the module's own, else the application's.
    LONG level = m_defaultLogLevel;
    if (ReadInteger(config, module, kDefaultLogLevelSetting, value)) level = ClampLevel(value);
    if (m_applicationTemporary.inForce) level = m_applicationTemporary.level;
    const STemporaryLevel temporary = ReadTemporaryLevel(config, module, now);
    if (temporary.inForce) {
      level = temporary.level;
      m_moduleTemporaries.emplace_back(moduleName.c_str(), temporary);
    }
    FillLevelTable(*FindOrAddModule(moduleName.c_str()), level);
  }
  ScheduleTemporaryLevelsEnd();
}

SProcessStatus CLogRegistry::CurrentStatus() const {
  SProcessStatus status;
  status.application = m_applicationName.Text();
  // The output in force, and why not the one the process is after: the store's, or the
  // environment's over it; configured is the store's.
  m_selection.DescribeOutput(m_override.Output(m_output), status);
  status.configured = m_output.type;
  status.configuredFile = m_output.filename;
  if (m_override.OverridesLevels()) status.levelOverride = m_override.LevelText();
  if (m_override.OverridesOutput()) status.outputOverride = m_override.OutputText();
  status.overrideProblem = m_override.Problem();
  for (const std::string& name : m_registeredModules) {
    if (status.modules.size() == kMaxStatusModules) {
      status.moreModules = m_registeredModules.size() - kMaxStatusModules;
      break;
    }
    const auto found = m_modules.find(name);
    const int level = found == m_modules.end() ? 0 : found->second->HighestWrittenLevel().load();
    status.modules.push_back({name, level});
  }
  const std::string application = m_applicationName.Text();
  if (m_applicationTemporary.inForce)
    status.temporaries.push_back(
        {application, m_applicationTemporary.level, m_applicationTemporary.until});
  for (const auto& module : m_moduleTemporaries)
    status.temporaries.push_back(
        {application + "\\" + module.first, module.second.level, module.second.until});
  return status;
}

// Never on the logging path; a process that cannot publish logs all the same.
void CLogRegistry::PublishStatus() {
  const std::string text = StatusText(CurrentStatus());
  OrvanePublishProcessStatus(text.data(), static_cast<DWORD>(text.size()));
}

void CLogRegistry::ScheduleTemporaryLevelsEnd() {
  ULONGLONG end = m_applicationTemporary.inForce ? m_applicationTemporary.until : 0;
  for (const auto& module : m_moduleTemporaries)
    if (end == 0 || module.second.until < end) end = module.second.until;
  m_reloadThread.SetDeadline(end);
}
