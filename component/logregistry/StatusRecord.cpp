/*
 * Turns a process status into text, one "name=value" line per item, and reads such text back into
 * the same structure. Both directions share the line names and one escaping rule, so a name
 * changed on one side must be changed on the other. Values are escaped as each line is written;
 * reading splits the text into lines first and unescapes afterwards, so a newline inside a value
 * cannot end its line.
 */
#include "logregistry/StatusRecord.h"

#include <cstdlib>
#include <sstream>

namespace {

// The backslash is doubled as well, so that a literal backslash followed by n in a value stays
// distinct from an escaped newline.
std::string Escaped(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string Unescaped(const std::string& value) {
  std::string out;
  for (size_t at = 0; at < value.size(); ++at) {
    // A backslash that ends the value has nothing to escape and is kept as it is.
    if (value[at] != '\\' || at + 1 == value.size()) {
      out += value[at];
      continue;
    }
    // Steps over the backslash and takes the next character whole, so the second of a doubled pair
    // never starts another escape.
    out += value[++at] == 'n' ? '\n' : value[at];
  }
  return out;
}

void Line(std::string& text, const char* name, const std::string& value) {
  text += name;
  text += '=';
  text += Escaped(value);
  text += '\n';
}

std::string Number(long long value) { return std::to_string(value); }

// "N rest": the number, and what follows its space.
bool SplitNumber(const std::string& value, long long& number, std::string& rest) {
  const size_t space = value.find(' ');
  char* end = nullptr;
  number = std::strtoll(value.c_str(), &end, 10);
  // The digits must run exactly to the first space or to the end: "35 Net Core" gives 35 and "Net
  // Core", while "35x" and an empty value are refused.
  if (end != value.c_str() + (space == std::string::npos ? value.size() : space) ||
      end == value.c_str())
    return false;
  rest = space == std::string::npos ? "" : value.substr(space + 1);
  return true;
}

}  // namespace

std::string StatusText(const SProcessStatus& status) {
  std::string text;
  Line(text, "application", status.application);
  Line(text, "output", Number(static_cast<long>(status.output)));
  if (!status.file.empty()) Line(text, "file", status.file);
  Line(text, "configured", Number(static_cast<long>(status.configured)));
  if (!status.configuredFile.empty()) Line(text, "configured-file", status.configuredFile);
  if (!status.error.empty()) Line(text, "error", status.error);
  // The level comes first because the reader splits at the first space, which leaves a name free
  // to contain spaces.
  for (const SStatusModule& module : status.modules)
    Line(text, "module", Number(module.level) + " " + module.name);
  if (status.moreModules != 0)
    Line(text, "more-modules", Number(static_cast<long long>(status.moreModules)));
  for (const SStatusTemporary& temporary : status.temporaries)
    Line(text, "temporary",
         Number(temporary.level) + " " + Number(static_cast<long long>(temporary.until)) + " " +
             temporary.key);
  if (!status.levelOverride.empty()) Line(text, "override-level", status.levelOverride);
  if (!status.outputOverride.empty()) Line(text, "override-output", status.outputOverride);
  if (!status.overrideProblem.empty()) Line(text, "override-problem", status.overrideProblem);
  return text;
}

SProcessStatus ParseStatusText(const std::string& text) {
  SProcessStatus status;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first '=' separates, so a value may contain more of them.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    const std::string value = Unescaped(line.substr(equals + 1));
    long long number = 0;
    std::string rest;
    if (name == "application") {
      status.application = value;
    } else if (name == "output" && SplitNumber(value, number, rest)) {
      status.output = static_cast<OutputType>(number);
    } else if (name == "file") {
      status.file = value;
    } else if (name == "configured" && SplitNumber(value, number, rest)) {
      status.configured = static_cast<OutputType>(number);
    } else if (name == "configured-file") {
      status.configuredFile = value;
    } else if (name == "error") {
      status.error = value;
    } else if (name == "module" && SplitNumber(value, number, rest)) {
      status.modules.push_back({rest, static_cast<int>(number)});
    } else if (name == "more-modules" && SplitNumber(value, number, rest)) {
      status.moreModules = static_cast<size_t>(number);
    } else if (name == "temporary" && SplitNumber(value, number, rest)) {
      SStatusTemporary temporary;
      temporary.level = static_cast<int>(number);
      // The rest of the first split is "until key", split once more; without a valid time the
      // whole entry is dropped.
      if (!SplitNumber(rest, number, temporary.key)) continue;
      temporary.until = static_cast<ULONGLONG>(number);
      status.temporaries.push_back(temporary);
    } else if (name == "override-level") {
      status.levelOverride = value;
    } else if (name == "override-output") {
      status.outputOverride = value;
    } else if (name == "override-problem") {
      status.overrideProblem = value;
    }
  }
  return status;
}
