#include "peers/BoostLogPeer.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/attributes/counter.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/utility/formatting_ostream.hpp>

#include <cstdio>

namespace {
namespace logging = boost::log;

BOOST_LOG_ATTRIBUTE_KEYWORD(severity, "Severity", int)

// A formatter function, as Boost's documentation shows for a fixed line layout.
void FormatLine(const logging::record_view& record, logging::formatting_ostream& out) {
  const auto time = logging::extract<boost::posix_time::ptime>("TimeStamp", record);
  const auto day = time ? time->time_of_day() : boost::posix_time::time_duration();
  char clock[64];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%03d", static_cast<int>(day.hours()),
                static_cast<int>(day.minutes()), static_cast<int>(day.seconds()),
                static_cast<int>(day.fractional_seconds() / 1000));
  char level[16];
  std::snprintf(level, sizeof level, "%-9s", record[severity] == kLevel ? "#Info" : "#Level");
  out << logging::extract<unsigned long>("LineID", record) << '\t' << clock << "\t[" << level
      << " Billing(" << logging::extract<std::string>("Channel", record) << ")]     "
      << record[logging::expressions::smessage];
}
}  // namespace

CBoostLogPeer::CBoostLogPeer(const std::string& path)
    : m_logger(logging::keywords::channel = std::string(kModule)) {
  auto backend = boost::make_shared<logging::sinks::text_file_backend>(
      logging::keywords::file_name = path, logging::keywords::auto_flush = false);
  m_sink = boost::make_shared<Sink>(backend);
  m_sink->set_filter(severity <= kLevel);
  m_sink->set_formatter(&FormatLine);
  // Added once per process: a second add keeps the first, so the line count runs on.
  logging::core::get()->add_global_attribute("LineID",
                                             logging::attributes::counter<unsigned long>(0));
  logging::core::get()->add_global_attribute("TimeStamp", logging::attributes::local_clock());
  logging::core::get()->add_sink(m_sink);
}

CBoostLogPeer::~CBoostLogPeer() { logging::core::get()->remove_sink(m_sink); }

void CBoostLogPeer::Drain() { m_sink->flush(); }
