#include "RaiseRecord.h"

#include <nlohmann/json.hpp>

namespace fleet {

namespace {

using nlohmann::json;

// A name that may stand as a key of the store's below Applications Settings.
bool IsKeyName(const std::string& name) {
  return !name.empty() && name.size() <= 255 && name.find('\\') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::string SRaiseRecord::ToJson() const {
  return json{{"application", application}, {"module", module}, {"level", level}, {"until", until}}
      .dump();
}

bool SRaiseRecord::FromJson(const std::string& text, std::string& problem) {
  const json record = json::parse(text, nullptr, false);
  if (!record.is_object() || !record.contains("application") || !record.contains("level") ||
      !record.contains("until") || !record["application"].is_string() ||
      !record["level"].is_number_integer() || !record["until"].is_number_integer() ||
      (record.contains("module") && !record["module"].is_string())) {
    problem = "a raise that is not {\"application\", \"module\", \"level\", \"until\"}";
    return false;
  }
  application = record["application"].get<std::string>();
  module = record.value("module", std::string());
  const long long number = record["level"].get<long long>();
  until = record["until"].get<long long>();
  if (!IsKeyName(application) || (!module.empty() && !IsKeyName(module))) {
    problem = "a raise whose application or module is no key name";
    return false;
  }
  if (number < 1 || number > 45 || until <= 0 || until > 0xFFFFFFFFLL) {
    problem = "a raise of " + Target() + " whose level or end is out of range";
    return false;
  }
  level = static_cast<int>(number);
  return true;
}

}  // namespace fleet
