// spdlog's async logger: a queue of 8192 lines (spdlog's default) that blocks callers when
// full, and one worker thread writing to basic_file_sink_st; the line formatter is the one
// the synchronous rows use.
#pragma once

#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>

#include <memory>
#include <string>

#include "BenchSupport.h"

class CSpdlogAsyncPeer {
 public:
  explicit CSpdlogAsyncPeer(const std::string& path);
  ~CSpdlogAsyncPeer();
  CSpdlogAsyncPeer(const CSpdlogAsyncPeer&) = delete;
  CSpdlogAsyncPeer& operator=(const CSpdlogAsyncPeer&) = delete;

  void Write() { m_logger->info(kText); }
  void WriteSuppressed() { m_logger->debug(kText); }
  // Ends the worker once it has written every queued line, and closes the file.
  void Drain();

 private:
  std::shared_ptr<spdlog::details::thread_pool> m_pool;
  std::shared_ptr<spdlog::async_logger> m_logger;
};

// spdlog's synchronous logger over basic_file_sink_mt, as the file rows use it.
class CSpdlogSyncPeer {
 public:
  explicit CSpdlogSyncPeer(const std::string& path);
  void Write() { m_logger->info(kText); }
  void WriteSuppressed() { m_logger->debug(kText); }
  void Drain() { m_logger->flush(); }

 private:
  std::shared_ptr<spdlog::logger> m_logger;
};
