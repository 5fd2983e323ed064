// orvane-ctl and orvane-log run as processes against a store of the test's own, with both
// servers registered and the event service sending to a socket that the test reads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "product/ProcessRunner.h"
#include "product/RegisteredStore.h"

// A Unix datagram socket bound at a path: the test's system log.
class SyslogSocket {
 public:
  explicit SyslogSocket(const std::string& path);
  ~SyslogSocket();
  SyslogSocket(const SyslogSocket&) = delete;
  SyslogSocket& operator=(const SyslogSocket&) = delete;
  // Every datagram received so far, one after the other.
  std::string Received();

 private:
  int m_socket = -1;
  std::string m_path;
  std::string m_received;
};

class CtlFixture : public ::testing::Test {
 protected:
  CtlFixture();

  ProcessResult Ctl(const std::vector<std::string>& arguments, const std::string& input = "") const;
  ProcessResult Log(const std::string& application, const std::string& module, int level,
                    const std::string& text) const;
  const std::string& StorePath() const { return m_store.Store().Path(); }
  std::string File(const std::string& name) const { return m_store.Store().File(name); }

  RegisteredStore m_store;
  SyslogSocket m_syslog;
};
