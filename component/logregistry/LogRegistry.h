// The process-wide log registry: routing tables per module, the output loggers, the settings
// last read, the reload thread and the line writer.
#pragma once

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Singleton.h>
#include <ace/Synch_Traits.h>

#include <atomic>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <orvane/platform/windows.h>

#include "logregistry/EnvironmentOverride.h"
#include "logregistry/LevelTable.h"
#include "logregistry/OutputSelection.h"
#include "logregistry/ReloadThread.h"
#include "logregistry/SettingNames.h"
#include "logregistry/StatusRecord.h"
#include "logregistry/TemporaryLevel.h"
#include "sinks/ApplicationName.h"
#include "sinks/LineWriter.h"
#include "sinks/OutputSet.h"
#include "sinks/OutputTable.h"

class ACE_Configuration;
class ACE_Configuration_Section_Key;

class CLogRegistry {
 public:
  // The line writer's period is changed by tests alone.
  explicit CLogRegistry(DWORD writeOutPeriodMs = CLineWriter::kWriteOutPeriodMs);
  ~CLogRegistry();
  CLogRegistry(const CLogRegistry&) = delete;
  CLogRegistry& operator=(const CLogRegistry&) = delete;

  // Finds or adds the module's table, stores its address in *table, reloads, and writes the
  // registration notice through the module's own table. Always S_OK.
  HRESULT RegisterModule(const char* moduleName, std::atomic<LevelTable*>* table);
  // Replaces the application name, reloads, writes the notice through the current logger.
  HRESULT RegisterApplication(const char* applicationName, const char* moduleName);
  // One configuration pass: S_OK, or E_FAIL when the settings root cannot be opened.
  HRESULT Reload();
  // The reload thread's pass: a Reload, unless nothing it would read has changed since the
  // last one (unchangedSince is the reload thread's notice serial under which the watched
  // keys stayed as they were; see CReloadThread). Such a load would change nothing and is
  // skipped: the line writer writes the lines out on its own.
  HRESULT ReloadIfChanged(DWORD unchangedSince);

  // The application name, as the loggers print it; "" before RegisterApplication.
  const char* ApplicationName() const { return m_applicationName.Text(); }

  // What ACE's DLL singleton and framework repository need.
  const ACE_TCHAR* name();
  const ACE_TCHAR* dll_name();

  // For tests and tools: the logger of a given type, null if the registry has none.
  CLogger* CurrentLogger() const { return m_selection.Current(); }
  CLogger* LoggerOfType(OutputType type) const { return m_outputs.OfType(type); }
  const LevelTable& DefaultTable() const { return m_defaultTable; }
  const CReloadThread& ReloadThread() const { return m_reloadThread; }
  // Registries alive in the process: 0 or 1 unless something went wrong.
  static LONG LiveCount() { return s_liveCount; }

  // At process exit other threads may still be logging: stop the reload thread and the line
  // writer and write out the queued lines, but free nothing.
  void PrepareForProcessExit();
  // Writes out now every line queued for any output.
  void FlushOutputs() { m_outputs.Flush(); }
  // Before an unload: stops the reload thread and the line writer within one deadline. False
  // when one of them still runs then (a pass or a write stuck for that long): the registry
  // must then not be freed.
  bool StopThreads(DWORD milliseconds);
  // How long an unload waits for the threads, all together.
  static const DWORD kStopTimeoutMs = 10000;

  // Reading steps of a load; public so that they run on any ACE configuration store.
  void ReadGlobalSettings(ACE_Configuration& config, const ACE_Configuration_Section_Key& root);
  void ReadApplicationSettings(ACE_Configuration& config,
                               const ACE_Configuration_Section_Key& root);

 private:
  typedef ACE_Guard<ACE_Recursive_Thread_Mutex> Guard;

  static void WatchForks();
  static void WINAPI WriteOutOnFatalSignal(void* self);
  // The setting FlushOnFatalSignal: the routine is installed while it holds.
  void ApplyFlushOnFatalSignal(bool on);
  static void WINAPI BeforeFork();
  static void WINAPI AfterForkInParent();
  static void WINAPI AfterForkInChild();

  void FillLevelTable(LevelTable& table, int level);
  void RefillAllTables();
  // A temporary level that ends wakes the reload thread then.
  void ScheduleTemporaryLevelsEnd();
  // After a load: this process's status record, for orvane-ctl status.
  void PublishStatus();
  SProcessStatus CurrentStatus() const;
  void SelectOutputLogger(bool silenced);
  // After every load: the environment's levels and output over what the store gave.
  void ApplyEnvironmentOverride();
  void AnnounceEnvironmentOverride();
  LevelTable* FindOrAddModule(const std::string& moduleName);

  // Before the loggers, which are given it.
  CApplicationName m_applicationName;
  bool m_tablesDirty = true;
  bool m_suppressUnknownApplications = false;
  ModuleMap m_modules;
  // The modules that registered, as opposed to those only configured, in order of name.
  std::set<std::string> m_registeredModules;
  ACE_Recursive_Thread_Mutex m_lock;
  LONG m_reloadTime = kDefaultReloadTimeMs;
  CReloadThread m_reloadThread;
  // The reload thread's notice serial read at the start of the last load that succeeded;
  // 0 when no load has, or the notices were not armed then.
  DWORD m_loadedUnderNotice = 0;
  LONG m_defaultLogLevel = kDefaultLogLevel;
  // What the default table routes: the application's level, or its temporary level.
  LONG m_defaultLevelInForce = kDefaultLogLevel;
  STemporaryLevel m_applicationTemporary;
  // The temporary levels of module keys that the last load found in force.
  std::vector<std::pair<std::string, STemporaryLevel>> m_moduleTemporaries;
  OutputSettings m_output;
  // Read once, when the registry is made: a process's environment is its own from its start.
  const CEnvironmentOverride m_override;
  bool m_overrideAnnounced = false;
  LevelTable m_defaultTable;
  COutputSet m_outputs;
  COutputSelection m_selection;
  // Writes the queued lines out, on a thread of its own. A heap object, so that a registry
  // left allocated under a stuck writer leaves it whole.
  CLineWriter* const m_lineWriter;
  bool m_flushOnFatalSignal = false;

  static LONG s_liveCount;
};

// The registry's single instance, deleted when the module's framework components go.
class CLogRegistrySingleton : public ACE_DLL_Singleton_T<CLogRegistry, ACE_SYNCH_MUTEX> {
 public:
  // ACE's accessor, with first calls let in one at a time. When first calls race, ACE
  // registers a framework component for every racer, and its repository refuses all but
  // one without freeing them.
  static CLogRegistry* instance();
  // The registry if one exists; never makes one.
  static CLogRegistry* Existing();
  // At process exit: quiets the registry and takes it out of ACE's hands, so that ACE's own
  // exit-time cleanup cannot delete it under threads that are still logging. From then on
  // the accessor answers this registry and never makes another.
  static void AbandonAtProcessExit();
  // At unload, before ACE deletes the registry: stops its threads within one bounded wait.
  // When they do not end in time, the registry is taken out of ACE's hands and left
  // allocated, so that nothing they still use is freed. False then.
  static bool StopForUnload();

 private:
  typedef ACE_DLL_Singleton_T<CLogRegistry, ACE_SYNCH_MUTEX> Base;
  static CLogRegistry* Contained(Base* singleton);
};
