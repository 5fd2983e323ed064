// What a newly started process of one application makes of the settings, step by step as
// its loads read them, with the key and value each setting in force came from.
#pragma once

#include <string>
#include <vector>

#include "SettingsTree.h"
#include "sinks/OutputTable.h"

namespace toolsettings {

// Where a setting in force came from: a value of a key, or nothing (the default).
struct SSource {
  std::string key;   // "HKLM\..."; "" for the default
  std::string name;  // the value's name as stored
  bool IsDefault() const { return key.empty(); }
};

template <class T>
struct SSetting {
  T value{};
  SSource source;
};

struct STemporaryLevel {
  bool inForce = false;
  int level = 0;        // counted as the load counts it (above 45 is 45)
  long long until = 0;  // seconds since 1970, UTC
  SSource source;
};

struct SModuleSettings {
  std::string keyName;  // as stored
  SSetting<int> level;
  STemporaryLevel temporary;
};

struct SLoadModel {
  bool rootExists = false;
  bool applicationsExist = false;  // Applications Settings
  bool applicationExists = false;  // the application's own key
  std::string applicationKeyName;  // as stored
  SSetting<DWORD> reloadTime;
  SSetting<bool> truncate, timestamp, threadId, suppressUnknown;
  SSetting<OutputType> outputType;  // NotRead when no key gives one
  SSetting<std::string> outputFile;
  SSetting<int> applicationLevel;
  STemporaryLevel applicationTemporary;
  std::vector<SModuleSettings> modules;  // the application's module keys, in store order

  // The level of a module registered under that exact name, and where it comes from:
  // a module key spelt exactly so, else the application's level (temporary levels first).
  SSetting<int> LevelOf(const std::string& module, bool* temporary = nullptr) const;
  // A module key spelt as module in other letter case, or null.
  const SModuleSettings* KeyOnlyWithoutCase(const std::string& module) const;
};

// hklm as CheckTree takes it; now in seconds since 1970, UTC.
SLoadModel ModelLoad(const CKeyNode& hklm, const std::string& application, long long now);

}  // namespace toolsettings
