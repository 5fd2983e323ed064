// The changes that make one key tree the same as another, exactly: keys and values added,
// changed and deleted, and a key or value spelt with other letter case made again under
// the wanted spelling (the store keeps the spelling a name was made with).
#pragma once

#include <string>
#include <vector>

#include "SettingsTree.h"

namespace ctl {

struct STreeChange {
  enum EKind { kAddKey, kDeleteKey, kSetValue, kDeleteValue };
  EKind kind = kAddKey;
  std::string path;                  // the key, below HKEY_LOCAL_MACHINE, as it is or will be spelt
  toolsettings::SStoredValue value;  // kSetValue: the new value; kDeleteValue: the old one
  bool replaces = false;             // kSetValue: over a value of the same name
  toolsettings::SStoredValue previous;  // when it replaces
};

// current or wanted may be null (the key is missing there). path: the key both stand for.
void DiffTrees(const toolsettings::CKeyNode* current, const toolsettings::CKeyNode* wanted,
               const std::string& path, std::vector<STreeChange>& changes);

// One line for an operator: "+ HKLM\...\Billing", "~ HKLM\...\Billing  DefaultLogLevel: ...".
std::string DescribeChange(const STreeChange& change);

// Makes the change in the store; a Win32 code.
LONG ApplyChange(const STreeChange& change);

}  // namespace ctl
