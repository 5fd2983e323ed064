// Which output the let-through levels go to. The numbers are those of the setting
// OutputLoggerType as an operator stores it, and must never change.
#pragma once

#include <orvane/platform/types.h>

enum class OutputType : LONG {
  NotRead = -1,      // no load has read a type yet
  None = 0,          // discarded
  Console = 1,       // standard output
  EventService = 2,  // the system log, through the event service
  File = 3,          // the output file
  Debugger = 4,      // the debugger output (standard error)
  UseRoot = 5,       // at an application's key: the root's type stays in force
};

// The types that name an output, in the order of their numbers.
constexpr OutputType kOutputTypes[] = {OutputType::None, OutputType::Console,
                                       OutputType::EventService, OutputType::File,
                                       OutputType::Debugger};

// A stored DWORD taken as a type: any number, in range or not, is kept as it is.
constexpr OutputType OutputTypeFromStored(DWORD value) {
  return static_cast<OutputType>(static_cast<LONG>(value));
}
constexpr DWORD StoredOutputType(OutputType type) { return static_cast<DWORD>(type); }
