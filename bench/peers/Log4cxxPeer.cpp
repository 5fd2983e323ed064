#include "peers/Log4cxxPeer.h"

#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/pattern/loggingeventpatternconverter.h>
#include <log4cxx/patternlayout.h>

#include <cstdio>

namespace {

using log4cxx::LogString;

// %N: the line's number, counted by the layout, which runs under the appender's lock.
class CLineNumberConverter : public log4cxx::pattern::LoggingEventPatternConverter {
 public:
  CLineNumberConverter() : LoggingEventPatternConverter(LOG4CXX_STR("Line"), LOG4CXX_STR("line")) {}
  using LoggingEventPatternConverter::format;
  void format(const log4cxx::spi::LoggingEventPtr&, LogString& toAppendTo,
              log4cxx::helpers::Pool&) const override {
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%ld", m_next++);
    toAppendTo.append(digits, static_cast<size_t>(length));
  }

 private:
  mutable long m_next = 0;
};

class CNumberedPatternLayout : public log4cxx::PatternLayout {
 public:
  explicit CNumberedPatternLayout(const LogString& pattern) { setConversionPattern(pattern); }

 protected:
  log4cxx::pattern::PatternMap getFormatSpecifiers() override {
    log4cxx::pattern::PatternMap specifiers = PatternLayout::getFormatSpecifiers();
    specifiers[LOG4CXX_STR("N")] = [](const std::vector<LogString>&) {
      return log4cxx::pattern::PatternConverterPtr(std::make_shared<CLineNumberConverter>());
    };
    return specifiers;
  }
};

}  // namespace

CLog4cxxPeer::CLog4cxxPeer(const std::string& path) {
  auto layout = std::make_shared<CNumberedPatternLayout>(
      LOG4CXX_STR("%N\t%d{HH:mm:ss.SSS}\t[%-9p Billing(%c)]     %m%n"));
  log4cxx::helpers::Pool pool;
  layout->activateOptions(pool);
  auto appender = std::make_shared<log4cxx::FileAppender>(layout, path, false, true, 64 * 1024);
  appender->activateOptions(pool);
  m_logger = log4cxx::Logger::getLogger(kModule);
  m_logger->removeAllAppenders();
  m_logger->setAdditivity(false);
  m_logger->addAppender(appender);
  m_logger->setLevel(log4cxx::Level::getInfo());
}

CLog4cxxPeer::~CLog4cxxPeer() { m_logger->removeAllAppenders(); }

// Closing the appender writes its buffer out; the benchmark makes a new peer for each run.
void CLog4cxxPeer::Drain() { m_logger->removeAllAppenders(); }
