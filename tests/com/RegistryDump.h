// A whole registry tree as plain data, so a test can compare what an operation changed.
#pragma once

#include <map>
#include <string>

#include <orvane/platform/windows.h>

// Key path (backslash-separated, below the root) -> value name ("" for the default value)
// -> "type:data" (REG_SZ data without its NUL).
typedef std::map<std::string, std::map<std::string, std::string>> RegistryDump;

RegistryDump DumpRegistry(HKEY root);
// The entries of after that are not in before, and those of before that are gone.
std::string DescribeDifference(const RegistryDump& before, const RegistryDump& after);
