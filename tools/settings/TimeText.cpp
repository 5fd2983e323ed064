#include "TimeText.h"

#include <ctime>

namespace toolsettings {

std::string UtcText(long long seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  char text[40];
  if (gmtime_r(&time, &parts) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0)
    return std::to_string(seconds) + " s after 1970";
  return text;
}

long long SecondsNow() { return static_cast<long long>(std::time(nullptr)); }

}  // namespace toolsettings
