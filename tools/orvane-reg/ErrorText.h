// The words of the tool's error messages.
#pragma once

#include <orvane/platform/registry.h>

#include <string>

namespace regtool {

// A message for a Win32 code, in reg.exe's words where it has them.
std::string Describe(LONG code);

// A name as one line of a message: line breaks, other control characters and bytes that
// are not UTF-8 become \n, \r, \t or \xHH.
std::string Printable(const std::string& name);

}  // namespace regtool
