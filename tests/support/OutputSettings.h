// The output type as a test stores it: OutputLoggerType holds the type's number.
#pragma once

#include <string>

#include "sinks/OutputTable.h"
#include "support/Settings.h"

namespace settings {

inline void SetOutputType(const std::string& key, OutputType type) {
  SetDword(key, "OutputLoggerType", StoredOutputType(type));
}

}  // namespace settings
