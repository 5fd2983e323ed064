#include "MachineRecord.h"

#include <nlohmann/json.hpp>

namespace fleet {

namespace {

using nlohmann::json;

std::string Text(const json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

long long Number(const json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_number_integer() ? found->get<long long>() : 0;
}

}  // namespace

std::string SMachineRecord::ToJson() const {
  json list = json::array();
  for (const SMachineProcess& process : processes)
    list.push_back({{"pid", process.pid},
                    {"application", process.application},
                    {"modules", process.modules},
                    {"output", process.output},
                    {"error", process.error}});
  return json{{"machine", machine},
              {"groups", groups},
              {"applied_revision", appliedRevision},
              {"applied_at", appliedAt},
              {"connected_since", connectedSince},
              {"error", error},
              {"processes", list},
              {"updated", updated}}
      .dump(-1, ' ', false, json::error_handler_t::replace);
}

bool SMachineRecord::FromJson(const std::string& text, std::string& problem) {
  const json record = json::parse(text, nullptr, false);
  if (!record.is_object() || Text(record, "machine").empty()) {
    problem = "a machine's record that is not the JSON a follower writes";
    return false;
  }
  machine = Text(record, "machine");
  groups.clear();
  const auto names = record.find("groups");
  if (names != record.end() && names->is_array())
    for (const json& name : *names)
      if (name.is_string()) groups.push_back(name.get<std::string>());
  appliedRevision = Number(record, "applied_revision");
  appliedAt = Number(record, "applied_at");
  connectedSince = Number(record, "connected_since");
  error = Text(record, "error");
  updated = Number(record, "updated");
  processes.clear();
  const auto list = record.find("processes");
  if (list != record.end() && list->is_array()) {
    for (const json& entry : *list) {
      if (!entry.is_object()) continue;
      SMachineProcess process;
      process.pid = static_cast<unsigned long>(Number(entry, "pid"));
      process.application = Text(entry, "application");
      process.modules = Text(entry, "modules");
      process.output = Text(entry, "output");
      process.error = Text(entry, "error");
      processes.push_back(process);
    }
  }
  return true;
}

}  // namespace fleet
