#include "TemporaryTarget.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "logregistry/SettingNames.h"

namespace ctl {

bool STemporaryTarget::Parse(const std::string& text, std::string& problem) {
  const size_t slash = text.find('/');
  application = text.substr(0, slash);
  module = slash == std::string::npos ? "" : text.substr(slash + 1);
  if (application.empty() || (slash != std::string::npos && module.empty())) {
    problem = "\"" + text + "\" names no application (APP or APP/MODULE)";
    return false;
  }
  if (text.find('\\') != std::string::npos) {
    problem = "\"" + text + "\": an application's or module's name has no backslash";
    return false;
  }
  return true;
}

std::string STemporaryTarget::Key() const {
  return std::string(kSettingsRootPath) + "\\" + kApplicationsSettingsKey + "\\" + application +
         (module.empty() ? "" : "\\" + module);
}

bool ParseDuration(const std::string& text, long long& seconds) {
  if (text.size() < 2 || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long long count = std::strtoll(text.c_str(), &end, 10);
  if ((errno != 0 && errno != ERANGE) || end != text.c_str() + text.size() - 1 || count <= 0)
    return false;
  long long unit = 0;
  switch (text.back()) {
    case 's': unit = 1; break;
    case 'm': unit = 60; break;
    case 'h': unit = 3600; break;
    case 'd': unit = 86400; break;
    default: return false;
  }
  seconds = count > LLONG_MAX / unit ? LLONG_MAX : count * unit;
  return true;
}

}  // namespace ctl
