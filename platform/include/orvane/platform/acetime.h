// FILETIME to ACE_Time_Value: ACE offers that constructor only on Windows, where this is it.
#pragma once

#include <ace/Time_Value.h>

#include "types.h"

#if defined(ACE_WIN32)
inline ACE_Time_Value FileTimeToTimeValue(const FILETIME& fileTime) {
  return ACE_Time_Value(fileTime);
}
#else
ORVANE_PLATFORM_CXX ACE_Time_Value FileTimeToTimeValue(const FILETIME& fileTime);
#endif
