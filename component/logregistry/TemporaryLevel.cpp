/*
 * Reads a temporary level and its end from one configuration key and judges it against a time the
 * caller passes in, counted as SecondsSince1970 counts it.
 */
#include "logregistry/TemporaryLevel.h"

#include <ace/Configuration.h>

#include "logregistry/SettingNames.h"
#include "sinks/LogLevel.h"

namespace {
// 100-ns intervals between 1601-01-01 and 1970-01-01, and per second.
constexpr ULONGLONG kUnixEpochInFileTime = 116444736000000000ULL;
constexpr ULONGLONG kTicksPerSecond = 10000000ULL;
}  // namespace

STemporaryLevel ReadTemporaryLevel(ACE_Configuration& config,
                                   const ACE_Configuration_Section_Key& key, ULONGLONG now) {
  STemporaryLevel temporary;
  u_int level = 0;
  u_int until = 0;
  if (config.get_integer_value(key, kTemporaryLogLevelSetting, level) != 0 ||
      config.get_integer_value(key, kTemporaryLogLevelUntilSetting, until) != 0)
    return temporary;
  temporary.level = StoredLevel(level);
  temporary.until = until;
  // The end itself is excluded: with until 1000 the level holds at now 999 and no longer at 1000.
  temporary.inForce = temporary.until > now;
  return temporary;
}

ULONGLONG SecondsSince1970() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // A clock set before 1970 gives 0, as the unsigned subtraction would wrap to a huge time.
  return ticks > kUnixEpochInFileTime ? (ticks - kUnixEpochInFileTime) / kTicksPerSecond : 0;
}
