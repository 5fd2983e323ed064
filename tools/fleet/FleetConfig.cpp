#include "FleetConfig.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "FleetLayout.h"
#include "FleetScope.h"

namespace fleet {

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& problem) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    problem = "cannot read the password file " + path + ": " + std::strerror(errno);
    return false;
  }
  password = text.str();
  const size_t end = password.find_first_of("\r\n");
  if (end != std::string::npos) password.resize(end);
  return true;
}

}  // namespace

bool SetConfigValue(const std::string& name, const std::string& value, SFleetConfig& config,
                    std::string& problem) {
  if (name == "endpoints") return etcd::ParseEndpoints(value, config.connection.endpoints, problem);
  if (name == "machine" || name == "group") {
    if (!IsFleetName(value)) {
      problem = "\"" + value + "\" is no " + name +
                " name (letters, digits, '-', '_' and '.', not first '-' or '.')";
      return false;
    }
    if (name == "machine")
      config.machine = value;
    else
      config.groups.push_back(value);
    return true;
  }
  if (name == "prefix") {
    config.prefix = value;
    return CFleetLayout::CheckPrefix(value, problem);
  }
  std::string* file = name == "cacert"          ? &config.connection.caCert
                      : name == "cert"          ? &config.connection.cert
                      : name == "key"           ? &config.connection.key
                      : name == "user"          ? &config.connection.user
                      : name == "password-file" ? &config.passwordFile
                                                : nullptr;
  if (file != nullptr) {
    *file = value;
    return true;
  }
  if (name == "status-ttl") {
    char* end = nullptr;
    const long long seconds = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || seconds < 5 || seconds > 3600) {
      problem = "\"" + value + "\" is no status-ttl (seconds, 5 to 3600)";
      return false;
    }
    config.statusTtl = seconds;
    return true;
  }
  problem = "unknown setting \"" + name + "\"";
  return false;
}

bool ReadConfigFile(const std::string& path, SFleetConfig& config, std::string& problem) {
  std::ifstream in(path);
  if (!in) {
    problem = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string text = Trimmed(line.substr(0, line.find('#')));
    if (text.empty()) continue;
    const size_t equals = text.find('=');
    std::string why = "a line that is not NAME = VALUE";
    if (equals != std::string::npos &&
        SetConfigValue(Trimmed(text.substr(0, equals)), Trimmed(text.substr(equals + 1)), config,
                       why))
      continue;
    problem = path + ":" + std::to_string(number) + ": " + why;
    return false;
  }
  return true;
}

bool CompleteConfig(SFleetConfig& config, std::string& problem) {
  if (!config.passwordFile.empty() &&
      !ReadPasswordFile(config.passwordFile, config.connection.password, problem))
    return false;
  if (!config.passwordFile.empty() && config.connection.user.empty()) {
    problem = "a password file without a user";
    return false;
  }
  if (config.connection.endpoints.empty()) {
    problem = "no etcd endpoints (endpoints = URL[,URL...])";
    return false;
  }
  if (!config.machine.empty()) return true;
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) != 0 || !IsFleetName(host)) {
    problem = std::string("the host name \"") + host + "\" is no machine name: set machine";
    return false;
  }
  config.machine = host;
  return true;
}

}  // namespace fleet
