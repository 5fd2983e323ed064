// FILETIME to ACE_Time_Value: ACE offers that constructor only on Windows.
#pragma once

#include <ace/Time_Value.h>

#include "types.h"

ORVANE_PLATFORM_CXX ACE_Time_Value FileTimeToTimeValue(const FILETIME& fileTime);
