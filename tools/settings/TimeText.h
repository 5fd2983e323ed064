// Times as operators read them.
#pragma once

#include <string>

namespace toolsettings {

// Seconds since 1970 as "2024-03-02 14:03:07 UTC".
std::string UtcText(long long seconds);
// The time now, in seconds since 1970.
long long SecondsNow();

}  // namespace toolsettings
