// Which output a newly started process's lines reach, from what its loads read and what
// the machine offers: the event service, and the file's folder.
#pragma once

#include <string>

#include "LoadModel.h"
#include "sinks/OutputTable.h"

namespace ctl {

struct SOutputEnvironment {
  bool eventServiceUsable = false;  // registered, its library there
  std::string fileProblem;          // "" when the configured file can be opened
};

struct SOutputChoice {
  OutputType output = OutputType::None;  // None: nowhere
  std::string file;                      // for File
  // Why the lines go there rather than to the configured output, as a clause; "" when
  // they go where the settings say.
  std::string why;
};

SOutputChoice ChooseOutput(const toolsettings::SLoadModel& model,
                           const SOutputEnvironment& environment);

// "the file /var/log/x.log", "standard output", ..., "nowhere".
std::string DescribeOutput(OutputType output, const std::string& file);
// "3 (file)", "7 (no output type)", "not set".
std::string DescribeType(OutputType type);

}  // namespace ctl
