// Value types by name, and value data as query shows it.
#pragma once

#include <orvane/platform/registry.h>

#include <string>

namespace regtool {

// Windows' name of a type; REG_UNKNOWN(0x...) for a number without one.
std::string TypeName(DWORD type);
// The types /t takes; false for any other name.
bool ParseTypeName(const std::string& name, DWORD& type);
// Those types, as usage lists them: wrapped lines, each after the first led by indent spaces.
std::string TypeList(size_t indent);
// The data column of query output.
std::string FormatData(DWORD type, const std::string& data);

}  // namespace regtool
