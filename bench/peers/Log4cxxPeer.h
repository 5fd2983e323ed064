// log4cxx: a FileAppender with buffered I/O and a PatternLayout whose first field is a line
// number of its own, written under the appender's lock as Orvane's is.
#pragma once

#include <log4cxx/logger.h>

#include <string>

#include "BenchSupport.h"

// Write and WriteSuppressed are inline, as the macros are in a caller.
class CLog4cxxPeer {
 public:
  explicit CLog4cxxPeer(const std::string& path);
  ~CLog4cxxPeer();
  CLog4cxxPeer(const CLog4cxxPeer&) = delete;
  CLog4cxxPeer& operator=(const CLog4cxxPeer&) = delete;

  void Write() { LOG4CXX_INFO(m_logger, kText); }
  // LOG4CXX_DEBUG on a logger at INFO: the level test that the macro makes in the caller.
  void WriteSuppressed() { LOG4CXX_DEBUG(m_logger, kText); }
  void Drain();

 private:
  log4cxx::LoggerPtr m_logger;
};
