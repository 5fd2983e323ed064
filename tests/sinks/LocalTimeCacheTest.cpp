#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <ace/Date_Time.h>
#include <ace/OS_NS_sys_time.h>
#include <ace/Time_Value.h>

#include <string>

#include "sinks/LocalTimeCache.h"

namespace {
// Sets TZ for one test and restores the process's zone after.
class CTimeZone {
 public:
  explicit CTimeZone(const char* zone) {
    const char* saved = getenv("TZ");
    m_hadZone = saved != nullptr;
    if (m_hadZone) m_saved = saved;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~CTimeZone() {
    if (m_hadZone) {
      setenv("TZ", m_saved.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool m_hadZone;
  std::string m_saved;
};

void ExpectSameAsAce(CLocalTimeCache& cache, const ACE_Time_Value& time) {
  const LocalTimeFields fields = cache.Fields(time);
  const ACE_Date_Time ace(time);
  SCOPED_TRACE("at " + std::to_string(time.sec()) + "." + std::to_string(time.usec()));
  EXPECT_EQ(fields.year, ace.year());
  EXPECT_EQ(fields.month, ace.month());
  EXPECT_EQ(fields.day, ace.day());
  EXPECT_EQ(fields.hour, ace.hour());
  EXPECT_EQ(fields.minute, ace.minute());
  EXPECT_EQ(fields.second, ace.second());
  EXPECT_EQ(fields.microsecond, ace.microsec());
}

// Walks the seconds around a moment, forward and then back (clocks are set back too),
// with microseconds at both ends of each second.
void WalkAround(time_t moment) {
  CLocalTimeCache cache;
  for (time_t s = moment - 3; s <= moment + 3; ++s) {
    for (suseconds_t us : {0L, 1L, 500000L, 999999L}) ExpectSameAsAce(cache, ACE_Time_Value(s, us));
  }
  for (time_t s = moment + 3; s >= moment - 3; --s) {
    for (suseconds_t us : {999999L, 0L}) ExpectSameAsAce(cache, ACE_Time_Value(s, us));
  }
}
}  // namespace

TEST(LocalTimeCache, KnownUtcMoment) {
  CTimeZone utc("UTC");
  CLocalTimeCache cache;
  const LocalTimeFields fields =
      cache.Fields(ACE_Time_Value(1141308187, 999999));  // 2006-03-02 14:03:07
  EXPECT_EQ(fields.day, 2);
  EXPECT_EQ(fields.month, 3);
  EXPECT_EQ(fields.year, 2006);
  EXPECT_EQ(fields.hour, 14);
  EXPECT_EQ(fields.minute, 3);
  EXPECT_EQ(fields.second, 7);
  EXPECT_EQ(fields.microsecond, 999999);
}

TEST(LocalTimeCache, MatchesAceAroundSecondMinuteAndYearBoundaries) {
  CTimeZone berlin("Europe/Berlin");
  WalkAround(1141308188);  // a plain second
  WalkAround(1704063600);  // 2024-01-01 00:00:00 local: day, month and year change together
}

TEST(LocalTimeCache, MatchesAceAcrossDaylightSavingChanges) {
  CTimeZone berlin("Europe/Berlin");
  WalkAround(1711846800);  // 2024-03-31: 01:59:59 CET is followed by 03:00:00 CEST
  WalkAround(1729990800);  // 2024-10-27: 02:59:59 CEST is followed by 02:00:00 CET
  CLocalTimeCache cache;
  EXPECT_EQ(cache.Fields(ACE_Time_Value(1711846799, 0)).hour, 1);
  EXPECT_EQ(cache.Fields(ACE_Time_Value(1711846800, 0)).hour, 3);
  EXPECT_EQ(cache.Fields(ACE_Time_Value(1729990799, 0)).hour, 2);
  EXPECT_EQ(cache.Fields(ACE_Time_Value(1729990800, 0)).hour, 2);
}

TEST(LocalTimeCache, NowIsTheCurrentLocalTime) {
  CLocalTimeCache cache;
  const ACE_Date_Time before(ACE_OS::gettimeofday());
  const LocalTimeFields now = cache.Now();
  const ACE_Date_Time after(ACE_OS::gettimeofday());
  const long nowSeconds = now.hour * 3600L + now.minute * 60L + now.second;
  const long beforeSeconds = before.hour() * 3600 + before.minute() * 60 + before.second();
  const long afterSeconds = after.hour() * 3600 + after.minute() * 60 + after.second();
  // Midnight may fall between the readings.
  if (beforeSeconds <= afterSeconds) {
    EXPECT_GE(nowSeconds, beforeSeconds);
    EXPECT_LE(nowSeconds, afterSeconds);
  }
  EXPECT_TRUE(now.day == before.day() || now.day == after.day());
}

// A fatal signal's write-out derives the time of day from the last second converted, ahead
// and behind, across the hour and the day, and ignores nothing but the date.
TEST(LocalTimeCache, TimeOfDayWithoutConversionFollowsTheLastSecondConverted) {
  CTimeZone berlin("Europe/Berlin");
  const time_t converted = 1141308187;  // 2006-03-02 15:03:07 local
  for (long ahead : {0L, 1L, 53L, 3600L - 7L, 86399L, 86400L * 3 + 5L, -1L, -54188L}) {
    CLocalTimeCache cache;
    cache.Fields(ACE_Time_Value(converted, 0));
    const ACE_Time_Value later(converted + ahead, 250000);
    const LocalTimeFields derived = cache.FieldsWithoutConversion(later);
    const ACE_Date_Time ace(later);
    SCOPED_TRACE("ahead " + std::to_string(ahead));
    EXPECT_EQ(derived.hour, ace.hour());
    EXPECT_EQ(derived.minute, ace.minute());
    EXPECT_EQ(derived.second, ace.second());
    EXPECT_EQ(derived.microsecond, 250000);
  }
}
