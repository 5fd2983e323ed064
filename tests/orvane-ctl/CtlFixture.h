// orvane-ctl and orvane-log run as processes against a store of the test's own, with both
// servers registered and the event service sending to a socket that the test reads.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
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

// orvane-log reading its lines from a pipe: a client process that keeps running and follows
// the settings, until its input ends or it is killed. Its output goes to a file.
class RunningLog {
 public:
  // user: "" for the caller, or a user to run as (needs root).
  RunningLog(const std::vector<std::string>& arguments, const std::string& outputPath,
             const std::string& user = "");
  ~RunningLog();
  RunningLog(const RunningLog&) = delete;
  RunningLog& operator=(const RunningLog&) = delete;

  pid_t Pid() const { return m_pid; }
  void Send(const std::string& line);
  void Kill(int signal);

 private:
  pid_t m_pid = -1;
  int m_input = -1;
};

// Polls condition every 50 ms until it holds or seconds have passed; whether it held.
bool Eventually(const std::function<bool()>& condition, int seconds = 10);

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
