// A level set for a while at an application's or a module's key (orvane-ctl raise): two
// DWORDs, the level and its end, a UTC time in seconds since 1970. It is in force from the
// first load that reads it until the end, and every process drops it then by itself.
#pragma once

#include <orvane/platform/windows.h>

class ACE_Configuration;
class ACE_Configuration_Section_Key;

struct STemporaryLevel {
  bool inForce = false;
  LONG level = 0;       // above 45 counts as 45
  ULONGLONG until = 0;  // seconds since 1970, UTC
};

// Not in force when either value is missing or unreadable, or when its end has passed.
STemporaryLevel ReadTemporaryLevel(ACE_Configuration& config,
                                   const ACE_Configuration_Section_Key& key, ULONGLONG now);

// The time now, in seconds since 1970, UTC, as temporary levels count it.
ULONGLONG SecondsSince1970();
