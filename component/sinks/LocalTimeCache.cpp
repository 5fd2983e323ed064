#include "sinks/LocalTimeCache.h"

#include <ace/Date_Time.h>
#include <ace/Time_Value.h>

#include <orvane/platform/acetime.h>
#include <orvane/platform/kernel.h>

LocalTimeFields CLocalTimeCache::Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return Fields(FileTimeToTimeValue(now));
}

LocalTimeFields CLocalTimeCache::Fields(const ACE_Time_Value& time) {
  // Local time is a whole number of seconds off UTC, and offsets change only on a second
  // boundary, so within one UTC second only the microseconds move. The conversion
  // (localtime_r: a process-wide lock and perhaps a stat of /etc/localtime) runs once a second.
  if (time.sec() != m_second) {
    const ACE_Date_Time local(ACE_Time_Value(time.sec(), 0));
    m_fields.year = static_cast<int>(local.year());
    m_fields.month = static_cast<int>(local.month());
    m_fields.day = static_cast<int>(local.day());
    m_fields.hour = static_cast<int>(local.hour());
    m_fields.minute = static_cast<int>(local.minute());
    m_fields.second = static_cast<int>(local.second());
    m_second = time.sec();
  }
  LocalTimeFields fields = m_fields;
  fields.microsecond = static_cast<long>(time.usec());
  return fields;
}

LocalTimeFields CLocalTimeCache::FieldsWithoutConversion(const ACE_Time_Value& time) const {
  LocalTimeFields fields = m_fields;
  fields.microsecond = static_cast<long>(time.usec());
  if (m_second < 0 || time.sec() == m_second) return fields;
  constexpr long kDay = 24L * 60 * 60;
  const long cached = (m_fields.hour * 60L + m_fields.minute) * 60L + m_fields.second;
  long ofDay = (cached + static_cast<long>(time.sec() - m_second)) % kDay;
  if (ofDay < 0) ofDay += kDay;
  fields.hour = static_cast<int>(ofDay / 3600);
  fields.minute = static_cast<int>(ofDay / 60 % 60);
  fields.second = static_cast<int>(ofDay % 60);
  return fields;
}

CLocalTimeCache& ThreadLocalTimeCache() {
  static thread_local CLocalTimeCache cache;
  return cache;
}
