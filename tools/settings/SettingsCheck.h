// Findings about Orvane's settings: names a load never reads (with the nearest it does),
// values of a type it skips, data out of range, keys it never looks at or that it needs and
// that are missing. Each finding is one line for an operator.
#pragma once

#include <string>
#include <vector>

#include "SettingsTree.h"

namespace toolsettings {

struct SFinding {
  std::string key;      // "HKLM\..." of the key it is about
  std::string message;  // what is wrong, and what the load makes of it
  int line = 0;         // the .reg line it comes from, when a file is checked
  // It matters only to applications without a key of their own.
  bool onlyWithoutKey = false;
};

// A module that a running process registered.
struct SRegisteredModule {
  std::string application;
  std::string module;
};

struct SCheckContext {
  long long now = 0;  // seconds since 1970, UTC: temporary levels up to it have expired
  std::vector<SRegisteredModule> registered;
  // Keys that a load needs and the tree lacks are findings: true for a store, or for a
  // file that is the whole tree; false for a file that adds to a store.
  bool reportMissing = true;
};

// hklm: HKEY_LOCAL_MACHINE as read (the store's Orvane keys and what lies near them, or a
// .reg file's tree). In the order of the tree.
std::vector<SFinding> CheckTree(const CKeyNode& hklm, const SCheckContext& context);

// A key about to be made at path (below HKEY_LOCAL_MACHINE): findings about its place.
std::vector<SFinding> CheckKey(const std::string& path, const SCheckContext& context);

// One value about to be stored at path (below HKEY_LOCAL_MACHINE), as orvane-reg add sets it.
std::vector<SFinding> CheckValue(const std::string& path, const SStoredValue& value,
                                 const SCheckContext& context);

}  // namespace toolsettings
