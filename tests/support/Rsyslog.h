// A private rsyslogd for one test: it listens on its own Unix datagram socket, parses RFC 5424
// (structured data kept) and writes one line per message to a file:
//   SEVERITY APP-NAME PROCID STRUCTURED-DATA MSG
// Stopped, and waited for, by the destructor.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class CRsyslog {
 public:
  CRsyslog();
  ~CRsyslog();
  CRsyslog(const CRsyslog&) = delete;
  CRsyslog& operator=(const CRsyslog&) = delete;

  // Starts the daemon and waits for its socket; false, with Error() saying why, if it fails.
  bool Start();
  // Ends the daemon at once, as a crash would, and waits for it; the socket file stays.
  void Kill();
  // Ends the daemon in order (SIGTERM) and waits for it.
  void Stop();

  const std::string& SocketPath() const { return m_socketPath; }
  const std::string& Directory() const { return m_directory; }
  const std::string& Error() const { return m_error; }

  // The lines written so far, without their newlines.
  std::vector<std::string> Lines() const;
  // Polls until at least count lines are written, or the (generous) deadline passes; the
  // lines written by then.
  std::vector<std::string> WaitForLines(size_t count, int deadlineSeconds = 60) const;

 private:
  bool WaitForSocket(int deadlineSeconds);
  void End(int signalNumber);

  std::string m_directory;
  std::string m_socketPath;
  std::string m_outputPath;
  std::string m_error;
  pid_t m_pid = -1;
};
