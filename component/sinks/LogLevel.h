// The levels that lines are logged at: 1, the most severe, to 45. 0 is no level.
#pragma once

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 45;
// Tables indexed by level hold one entry more, for 0.
constexpr int kLevelCount = kMaxLevel + 1;

// The registry's own notices (registrations, output changes) are written at "#Notice".
constexpr int kNoticeLevel = 30;

constexpr bool IsLogLevel(int level) { return level >= kMinLevel && level <= kMaxLevel; }

// A level as the settings store it, a DWORD: above 45 counts as 45, compared unsigned, so
// that 0xFFFFFFFF is 45 too.
constexpr int StoredLevel(unsigned value) {
  return value > static_cast<unsigned>(kMaxLevel) ? kMaxLevel : static_cast<int>(value);
}
