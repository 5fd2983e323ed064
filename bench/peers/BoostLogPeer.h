// Boost.Log: a synchronous sink over a text file backend with auto_flush off, and a severity
// and channel logger; the line number is Boost's own counter attribute.
#pragma once

#include <boost/log/core.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_channel_logger.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

#include "BenchSupport.h"

// Severities are Orvane's levels: lower is more severe, and the sink lets 1 to 35 through.
class CBoostLogPeer {
 public:
  explicit CBoostLogPeer(const std::string& path);
  ~CBoostLogPeer();
  CBoostLogPeer(const CBoostLogPeer&) = delete;
  CBoostLogPeer& operator=(const CBoostLogPeer&) = delete;

  void Write() { BOOST_LOG_SEV(m_logger, kLevel) << kText; }
  void WriteSuppressed() { BOOST_LOG_SEV(m_logger, 40) << kText; }
  void Drain();

 private:
  typedef boost::log::sinks::synchronous_sink<boost::log::sinks::text_file_backend> Sink;
  boost::shared_ptr<Sink> m_sink;
  boost::log::sources::severity_channel_logger_mt<int, std::string> m_logger;
};
