// Where Orvane's settings live and what each one is: the names a load reads, the key it
// reads each at, and the one value type it takes. The load and the operator's tools that
// explain and check the settings use this one table, so that they never disagree.
#pragma once

#include <orvane/platform/registry.h>

// Below HKEY_LOCAL_MACHINE.
constexpr char kSettingsRootPath[] = "Software\\Vantrel\\Logging\\Orvane";
constexpr char kEventServiceSettingsPath[] = "Software\\Vantrel\\Logging\\EventService";
// Below the root: one key per application, each with one subkey per module.
constexpr char kApplicationsSettingsKey[] = "Applications Settings";

// What a process uses until a load has read otherwise.
constexpr DWORD kDefaultReloadTimeMs = 30000;
constexpr int kDefaultLogLevel = 35;

constexpr char kReloadTimeSetting[] = "ReloadTime(millisec)";
constexpr char kTruncateOutputFileSetting[] = "TruncateOutputFile";
constexpr char kTimestampSetting[] = "Timestamp";
constexpr char kThreadIdSetting[] = "ThreadID";
constexpr char kSuppressUnknownApplicationsSetting[] = "SuppressUnknownApplications";
constexpr char kOutputLoggerTypeSetting[] = "OutputLoggerType";
constexpr char kOutputFilenameSetting[] = "OutputFilename";
// On unless 0: a process ended by a fatal signal writes out its queued lines first.
constexpr char kFlushOnFatalSignalSetting[] = "FlushOnFatalSignal";
constexpr char kDefaultLogLevelSetting[] = "DefaultLogLevel";
// A level for a while: in force while TemporaryLogLevelUntil (seconds since 1970, UTC, a
// DWORD like every integer setting) is in the future, at an application's key (for every
// module of it) or at a module's key (for that module, before the application's).
constexpr char kTemporaryLogLevelSetting[] = "TemporaryLogLevel";
constexpr char kTemporaryLogLevelUntilSetting[] = "TemporaryLogLevelUntil";
// The environment variables that override the store for the process that has them
// (logregistry/EnvironmentOverride.h).
constexpr char kLevelOverrideVariable[] = "ORVANE_LEVEL";
constexpr char kOutputOverrideVariable[] = "ORVANE_OUTPUT";
// Read by the event service (eventsvc/ServiceSettings.cpp), named here for the tools.
constexpr char kEventFormatSetting[] = "Format";
constexpr char kEventSocketPathSetting[] = "SocketPath";

enum class SettingsKey { Root, Application, Module, EventService };

enum class SettingMeaning {
  Period,      // milliseconds
  Flag,        // on when not 0
  OutputType,  // the numbers of OutputType
  FileName,
  Level,           // above 45 counts as 45
  TemporaryLevel,  // as Level
  Expiry,          // seconds since 1970, UTC
  EventFormat,     // auto, journal, rfc3164, rfc5424
  SocketPath,
};

struct SettingDefinition {
  SettingsKey key;
  const char* name;
  DWORD type;      // the type read; a value of another type counts as absent
  DWORD alsoType;  // a second type taken as well, REG_NONE for none
  SettingMeaning meaning;
};

constexpr SettingDefinition kSettingDefinitions[] = {
    {SettingsKey::Root, kReloadTimeSetting, REG_DWORD, REG_NONE, SettingMeaning::Period},
    {SettingsKey::Root, kTruncateOutputFileSetting, REG_DWORD, REG_NONE, SettingMeaning::Flag},
    {SettingsKey::Root, kTimestampSetting, REG_DWORD, REG_NONE, SettingMeaning::Flag},
    {SettingsKey::Root, kThreadIdSetting, REG_DWORD, REG_NONE, SettingMeaning::Flag},
    {SettingsKey::Root, kSuppressUnknownApplicationsSetting, REG_DWORD, REG_NONE,
     SettingMeaning::Flag},
    {SettingsKey::Root, kOutputLoggerTypeSetting, REG_DWORD, REG_NONE, SettingMeaning::OutputType},
    {SettingsKey::Root, kOutputFilenameSetting, REG_SZ, REG_NONE, SettingMeaning::FileName},
    {SettingsKey::Root, kFlushOnFatalSignalSetting, REG_DWORD, REG_NONE, SettingMeaning::Flag},
    {SettingsKey::Application, kOutputLoggerTypeSetting, REG_DWORD, REG_NONE,
     SettingMeaning::OutputType},
    {SettingsKey::Application, kOutputFilenameSetting, REG_SZ, REG_NONE, SettingMeaning::FileName},
    {SettingsKey::Application, kDefaultLogLevelSetting, REG_DWORD, REG_NONE, SettingMeaning::Level},
    {SettingsKey::Application, kTemporaryLogLevelSetting, REG_DWORD, REG_NONE,
     SettingMeaning::TemporaryLevel},
    {SettingsKey::Application, kTemporaryLogLevelUntilSetting, REG_DWORD, REG_NONE,
     SettingMeaning::Expiry},
    {SettingsKey::Module, kDefaultLogLevelSetting, REG_DWORD, REG_NONE, SettingMeaning::Level},
    {SettingsKey::Module, kTemporaryLogLevelSetting, REG_DWORD, REG_NONE,
     SettingMeaning::TemporaryLevel},
    {SettingsKey::Module, kTemporaryLogLevelUntilSetting, REG_DWORD, REG_NONE,
     SettingMeaning::Expiry},
    {SettingsKey::EventService, kEventFormatSetting, REG_SZ, REG_NONE, SettingMeaning::EventFormat},
    {SettingsKey::EventService, kEventSocketPathSetting, REG_SZ, REG_EXPAND_SZ,
     SettingMeaning::SocketPath},
};
