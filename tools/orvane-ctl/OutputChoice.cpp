#include "OutputChoice.h"

#include "KeyPlace.h"
#include "logregistry/SettingNames.h"

namespace ctl {

namespace {

// A process logs to the event service until a load selects an output, or nowhere when the
// service cannot be reached.
SOutputChoice Start(const SOutputEnvironment& environment, const std::string& why) {
  SOutputChoice choice;
  choice.output = environment.eventServiceUsable ? OutputType::EventService : OutputType::None;
  choice.why = why + ": lines stay where a process starts, on the system log" +
               (environment.eventServiceUsable
                    ? ""
                    : ", which needs the event service, and it is not registered");
  return choice;
}

}  // namespace

SOutputChoice ChooseOutput(const toolsettings::SLoadModel& model,
                           const SOutputEnvironment& environment) {
  const std::string root = toolsettings::ShownKey(kSettingsRootPath);
  if (!model.rootExists)
    return Start(environment, root + " does not exist, so no output is selected");
  if (!model.applicationsExist)
    return Start(environment, root + "\\" + kApplicationsSettingsKey +
                                  " does not exist, and without it no output is ever selected");
  SOutputChoice choice;
  if (!model.applicationExists && model.suppressUnknown.value) {
    choice.why = std::string(kSuppressUnknownApplicationsSetting) +
                 " is on, and the application has no key of its own: its lines are discarded";
    return choice;
  }
  const OutputType type = model.outputType.value;
  switch (type) {
    case OutputType::NotRead:
      return Start(environment, std::string("no ") + kOutputLoggerTypeSetting +
                                    " is set at the root or at the application's key");
    case OutputType::None:
    case OutputType::Console:
    case OutputType::Debugger: choice.output = type; return choice;
    case OutputType::EventService:
      if (!environment.eventServiceUsable)
        return Start(environment, "the event service (output type 2) is not registered");
      choice.output = type;
      return choice;
    case OutputType::File:
      if (model.outputFile.value.empty())
        return Start(environment, std::string("output type 3 (file) needs an ") +
                                      kOutputFilenameSetting + ", and none is set");
      if (!environment.fileProblem.empty())
        return Start(environment, "the file cannot be opened (" + environment.fileProblem + ")");
      choice.output = type;
      choice.file = model.outputFile.value;
      return choice;
    default:
      return Start(environment, std::string(kOutputLoggerTypeSetting) + " " +
                                    std::to_string(static_cast<long>(type)) + " selects no output");
  }
}

std::string DescribeOutput(OutputType output, const std::string& file) {
  switch (output) {
    case OutputType::Console: return "standard output";
    case OutputType::EventService: return "the system log";
    case OutputType::File: return "the file " + file;
    case OutputType::Debugger: return "standard error (the debugger output)";
    default: return "nowhere";
  }
}

std::string DescribeType(OutputType type) {
  const std::string number = std::to_string(static_cast<long>(type));
  switch (type) {
    case OutputType::NotRead: return "not set";
    case OutputType::None: return number + " (nowhere)";
    case OutputType::Console: return number + " (console)";
    case OutputType::EventService: return number + " (system log)";
    case OutputType::File: return number + " (file)";
    case OutputType::Debugger: return number + " (debugger output)";
    default: return number + " (no output type)";
  }
}

}  // namespace ctl
