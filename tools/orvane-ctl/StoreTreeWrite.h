// Makes parts of the store exactly what a tree in memory says, in one transaction: the
// store is read and written under one write lock, so nobody changes it in between, and a
// failure half way, or a kill, leaves it as it was. orvane-ctl apply and orvane-fleetd both
// write this way.
#pragma once

#include <orvane/platform/registry.h>

#include <string>
#include <vector>

#include "SettingsTree.h"
#include "TreeDiff.h"

namespace ctl {

struct STreeWrite {
  enum EStep { kBegin, kRead, kChange, kCommit };
  std::vector<STreeChange> changes;  // every change the trees need, in order
  EStep step = kBegin;               // where it failed
  size_t failed = 0;                 // kChange: the change that failed
  std::string tooDeep;               // kRead: a key in the store deeper than a path reaches
};

// trees: paths below HKEY_LOCAL_MACHINE; wanted: HKEY_LOCAL_MACHINE as it should be there.
// dryRun reads in a snapshot and changes nothing. A Win32 code; nothing changed unless
// ERROR_SUCCESS.
LONG WriteTrees(const toolsettings::CKeyNode& wanted, const std::vector<std::string>& trees,
                bool dryRun, STreeWrite& write);

}  // namespace ctl
