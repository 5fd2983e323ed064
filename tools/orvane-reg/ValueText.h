// Value types and data as reg.exe shows and takes them on its command line.
#pragma once

#include <orvane/platform/registry.h>

#include <string>

namespace regtool {

std::string TypeName(DWORD type);
// False for a name that is not one of the REG_* types the tool takes.
bool ParseTypeName(const std::string& name, DWORD& type);
// The data column of query output.
std::string FormatData(DWORD type, const std::string& data);
// The stored bytes for /d text of the type; false with a message when it does not fit.
bool ParseData(DWORD type, const std::string& text, const std::string& separator,
               std::string& bytes, std::string& problem);

}  // namespace regtool
