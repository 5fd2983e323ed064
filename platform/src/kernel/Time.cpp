#include <time.h>

#include <orvane/platform/acetime.h>
#include <orvane/platform/kernel.h>

namespace {
// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ULL;
constexpr uint64_t kTicksPerSecond = 10000000ULL;
}  // namespace

WINBASEAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime == nullptr) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t ticks = kUnixEpochInFileTime +
                         static_cast<uint64_t>(now.tv_sec) * kTicksPerSecond +
                         static_cast<uint64_t>(now.tv_nsec) / 100;
  lpSystemTimeAsFileTime->dwLowDateTime = static_cast<DWORD>(ticks);
  lpSystemTimeAsFileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

ORVANE_PLATFORM_CXX ACE_Time_Value FileTimeToTimeValue(const FILETIME& fileTime) {
  const uint64_t ticks =
      (static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
  // Times before 1970 are clamped: nothing here logs them and time_t math below must not wrap.
  const uint64_t sinceUnix = ticks > kUnixEpochInFileTime ? ticks - kUnixEpochInFileTime : 0;
  return ACE_Time_Value(static_cast<time_t>(sinceUnix / kTicksPerSecond),
                        static_cast<suseconds_t>((sinceUnix % kTicksPerSecond) / 10));
}
