// The outputs, one row each: the type an operator stores, the name the tools give it, where
// its lines go, and whether the line writer's thread writes them out. This header holds no
// code to link, so the tools read it too; the logger a process makes for each row is that
// row's entry in OutputSet.cpp.
#pragma once

#include <cstddef>

#include <orvane/platform/types.h>

// Which output the let-through levels go to. The numbers are those of the setting
// OutputLoggerType as an operator stores it, and must never change.
enum class OutputType : LONG {
  NotRead = -1,      // no load has read a type yet
  None = 0,          // discarded
  Console = 1,       // standard output
  EventService = 2,  // the system log, through the event service
  File = 3,          // the output file
  Debugger = 4,      // the debugger output (standard error)
  UseRoot = 5,       // at an application's key: the root's type stays in force
};

struct SOutputRow {
  OutputType type;          // its number is the one stored (StoredOutputType)
  const char* name;         // as the tools print a type: "3 (file)"
  const char* destination;  // where the lines go, as a sentence puts it: "lines go to ..."
  bool buffered;            // queued in memory and written out by the writer thread
};

// In the order of their numbers, as the tools list them. A new output takes a number no row
// or meaning has (5 is UseRoot).
inline constexpr SOutputRow kOutputTable[] = {
    {OutputType::None, "nowhere", "nowhere", false},
    {OutputType::Console, "console", "standard output", true},
    {OutputType::EventService, "system log", "the system log", false},
    {OutputType::File, "file", "the file", true},
    {OutputType::Debugger, "debugger output", "standard error (the debugger output)", true},
};
inline constexpr size_t kOutputCount = sizeof kOutputTable / sizeof kOutputTable[0];

// The row of a type; null for one that names no output (NotRead, UseRoot, any other number).
constexpr const SOutputRow* OutputRowOf(OutputType type) {
  for (const SOutputRow& row : kOutputTable)
    if (row.type == type) return &row;
  return nullptr;
}

// A stored DWORD taken as a type: any number, in range or not, is kept as it is.
constexpr OutputType OutputTypeFromStored(DWORD value) {
  return static_cast<OutputType>(static_cast<LONG>(value));
}
constexpr DWORD StoredOutputType(OutputType type) { return static_cast<DWORD>(type); }
