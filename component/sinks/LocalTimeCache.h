// Local calendar fields of the current time, converted to local time once per second.
#pragma once

#include <cstdint>
#include <ctime>

class ACE_Time_Value;

struct LocalTimeFields {
  int year;
  int month;  // 1 to 12
  int day;    // of the month
  int hour;
  int minute;
  int second;
  long microsecond;
};

// Trivially constructible and destructible, so it can live in a thread_local without a
// destructor (which would make threads need the loader lock at exit) and without a guard.
// Not thread-safe: one per thread, or one under its owner's lock.
class CLocalTimeCache {
 public:
  // The current system time (GetSystemTimeAsFileTime), in local time.
  LocalTimeFields Now();
  // The same conversion as ACE_Date_Time::update, with the local-time conversion done only
  // when the second differs from the previous call.
  LocalTimeFields Fields(const ACE_Time_Value& time);
  // The same, async-signal-safe: without a conversion of its own, the time of day follows
  // from the second converted last (the date and a change of offset since are not seen).
  LocalTimeFields FieldsWithoutConversion(const ACE_Time_Value& time) const;

 private:
  time_t m_second = -1;  // the UTC second that m_fields describes; -1: none yet
  LocalTimeFields m_fields{};
};

// The thread's own cache, for the loggers that have no lock of their own.
CLocalTimeCache& ThreadLocalTimeCache();
