#include "logregistry/EnvironmentOverride.h"

#include <orvane/platform/kernel.h>

#include "logregistry/LevelText.h"
#include "logregistry/SettingNames.h"

namespace {

// The variable's value; false when it is not set (or not for this program).
bool ReadVariable(const char* name, std::string& value) {
  DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  while (size != 0) {
    value.assign(size, '\0');
    const DWORD length = GetEnvironmentVariableA(name, &value[0], size);
    if (length < size) {
      value.resize(length);
      return true;
    }
    size = length;  // it grew in between
  }
  return false;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int LevelIn(const std::string& text) {
  return ParseLevelText(text.data(), text.data() + text.size());
}

struct NamedOutput {
  const char* name;
  OutputType type;
};

const NamedOutput kOutputs[] = {
    {"console", OutputType::Console}, {"stdout", OutputType::Console},
    {"stderr", OutputType::Debugger}, {"syslog", OutputType::EventService},
    {"none", OutputType::None},
};

const char kFilePrefix[] = "file:";

}  // namespace

CEnvironmentOverride CEnvironmentOverride::FromEnvironment() {
  std::string level, output;
  const bool hasLevel = ReadVariable(kLevelOverrideVariable, level);
  const bool hasOutput = ReadVariable(kOutputOverrideVariable, output);
  return CEnvironmentOverride(hasLevel ? level.c_str() : nullptr,
                              hasOutput ? output.c_str() : nullptr);
}

// A variable set to nothing is taken as not set, as a shell's "ORVANE_LEVEL= prog" means.
CEnvironmentOverride::CEnvironmentOverride(const char* level, const char* output) {
  if (level != nullptr && !Trimmed(level).empty()) ParseLevels(m_levelText = level);
  if (output != nullptr && !Trimmed(output).empty()) ParseOutput(m_outputText = output);
}

void CEnvironmentOverride::Ignore(const char* variable, const std::string& text, const char* why) {
  if (!m_problem.empty()) m_problem += "; ";
  m_problem += std::string(variable) + "=\"" + text + "\" is ignored: " + why;
}

void CEnvironmentOverride::ParseLevels(const std::string& text) {
  int allModules = -1;
  std::vector<std::pair<std::string, int>> modules;
  size_t start = 0;
  do {
    const size_t comma = text.find(',', start);
    const std::string item =
        Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    start = comma == std::string::npos ? std::string::npos : comma + 1;
    if (item.empty()) continue;  // "Info," or "a=1,,b=2"
    const size_t equals = item.find('=');
    if (equals == std::string::npos) {
      allModules = LevelIn(item);
      if (allModules < 0)
        return Ignore(kLevelOverrideVariable, text,
                      "a level is 0 to 45 or a name (Error, Info, Debug_3, debug, ...), and a "
                      "module's is MODULE=LEVEL");
      continue;
    }
    const std::string module = Trimmed(item.substr(0, equals));
    const int level = LevelIn(Trimmed(item.substr(equals + 1)));
    if (module.empty() || level < 0)
      return Ignore(kLevelOverrideVariable, text,
                    "a module's level is MODULE=LEVEL, LEVEL 0 to 45 or a name (Error, Info, "
                    "Debug_3, debug, ...)");
    modules.emplace_back(module, level);
  } while (start != std::string::npos);
  if (allModules < 0 && modules.empty())
    return Ignore(kLevelOverrideVariable, text, "it names no level");
  m_allModules = allModules;
  m_modules = std::move(modules);
  m_levelInForce = true;
}

void CEnvironmentOverride::ParseOutput(const std::string& text) {
  const std::string value = Trimmed(text);
  for (const NamedOutput& named : kOutputs) {
    if (value == named.name) {
      m_outputType = named.type;
      m_outputInForce = true;
      return;
    }
  }
  if (value.compare(0, sizeof kFilePrefix - 1, kFilePrefix) == 0 &&
      value.size() > sizeof kFilePrefix - 1) {
    m_outputType = OutputType::File;
    m_outputFile = value.substr(sizeof kFilePrefix - 1);
    m_outputInForce = true;
    return;
  }
  Ignore(kOutputOverrideVariable, text, "an output is console, stderr, file:PATH, syslog or none");
}

int CEnvironmentOverride::LevelOf(const std::string& module) const {
  // The last entry of a module counts, as the last of a repeated setting would.
  for (auto entry = m_modules.rbegin(); entry != m_modules.rend(); ++entry)
    if (entry->first == module) return entry->second;
  return m_allModules;
}

OutputSettings CEnvironmentOverride::Output(const OutputSettings& stored) const {
  if (!m_outputInForce) return stored;
  OutputSettings output = stored;
  output.type = m_outputType;
  output.filename = m_outputType == OutputType::File ? m_outputFile : stored.filename;
  return output;
}
