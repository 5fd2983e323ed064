// Value types by name, and value data as query shows it.
#pragma once

#include <orvane/platform/registry.h>

#include <string>

// Windows' numbers of the types that the platform's header does not name.
#ifndef REG_DWORD_BIG_ENDIAN
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_RESOURCE_LIST 8
#define REG_FULL_RESOURCE_DESCRIPTOR 9
#define REG_RESOURCE_REQUIREMENTS_LIST 10
#endif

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
