// The KEY of a command line: ROOT or ROOT\SUBKEY, as reg.exe takes it.
#pragma once

#include <orvane/platform/registry.h>

#include <string>

namespace regtool {

struct SKeyArgument {
  HKEY root = nullptr;
  std::string subkey;  // without the trailing backslash it may have been given with
  std::string shown;   // the root's long name, then the subkey as given: how output names it
  size_t depth = 0;    // the names in subkey
};

// False for a root that is not known, a root followed by a backslash alone, or an empty name
// between backslashes; one backslash after a subkey is dropped.
bool ParseKeyArgument(const std::string& text, SKeyArgument& key);

}  // namespace regtool
