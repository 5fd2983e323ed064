#include "peers/SpdlogAsyncPeer.h"

#include <spdlog/sinks/basic_file_sink.h>

CSpdlogAsyncPeer::CSpdlogAsyncPeer(const std::string& path)
    : m_pool(std::make_shared<spdlog::details::thread_pool>(8192, 1)),
      m_logger(std::make_shared<spdlog::async_logger>(
          kModule, std::make_shared<spdlog::sinks::basic_file_sink_st>(path, true), m_pool,
          spdlog::async_overflow_policy::block)) {
  m_logger->set_formatter(FileLineFormatter());
  m_logger->set_level(spdlog::level::info);
}

CSpdlogAsyncPeer::~CSpdlogAsyncPeer() { Drain(); }

// The pool's destructor lets its worker empty the queue before it joins it.
void CSpdlogAsyncPeer::Drain() {
  if (m_logger == nullptr) return;
  m_logger.reset();
  m_pool.reset();
}

CSpdlogSyncPeer::CSpdlogSyncPeer(const std::string& path)
    : m_logger(std::make_shared<spdlog::logger>(
          kModule, std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true))) {
  m_logger->set_formatter(FileLineFormatter());
  m_logger->set_level(spdlog::level::info);
}
