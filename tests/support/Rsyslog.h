// A private rsyslogd for one test: it listens on its own Unix datagram socket and writes
// what it receives to a file, one line per message. Stopped, and waited for, by the
// destructor.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class CRsyslog {
 public:
  enum class Input {
    // imuxsock with UseSpecialParser="off": RFC 5424 parsed, structured data kept. The
    // default rules write "SEVERITY APP-NAME PROCID STRUCTURED-DATA MSG".
    kRfc5424,
    // Debian's shipped input, module(load="imuxsock"), with only its socket moved: the
    // special parser of syslog(3)'s form. The default rules write
    // "SEVERITY PROGRAMNAME APP-NAME PROCID MSG".
    kDebianDefault,
  };

  explicit CRsyslog(Input input = Input::kRfc5424);
  ~CRsyslog();
  CRsyslog(const CRsyslog&) = delete;
  CRsyslog& operator=(const CRsyslog&) = delete;

  // Rules (rsyslog configuration) in place of the default ones, given before Start; they
  // should write to OutputPath() for Lines() to see it.
  void SetRules(const std::string& rules) { m_rules = rules; }
  // Another place for the socket than the daemon's own directory, given before Start.
  void SetSocketPath(const std::string& path) { m_socketPath = path; }

  // Starts the daemon and waits for its socket; false, with Error() saying why, if it fails.
  bool Start();
  // Ends the daemon at once, as a crash would, and waits for it; the socket file stays.
  void Kill();
  // Ends the daemon in order (SIGTERM) and waits for it.
  void Stop();

  const std::string& SocketPath() const { return m_socketPath; }
  const std::string& OutputPath() const { return m_outputPath; }
  const std::string& Directory() const { return m_directory; }
  const std::string& Error() const { return m_error; }

  // The lines written so far, without their newlines.
  std::vector<std::string> Lines() const;
  // Polls until at least count lines are written, or the (generous) deadline passes; the
  // lines written by then.
  std::vector<std::string> WaitForLines(size_t count, int deadlineSeconds = 60) const;

  // Runs rsyslogd with configuration until its socket at socketPath (or, "" for none, its
  // pid file) appears; used for daemons of other shapes (a collector). The caller ends it
  // with EndDaemon.
  static pid_t StartDaemon(const std::string& configuration, const std::string& directory,
                           const std::string& readyPath, std::string* error);
  static void EndDaemon(pid_t pid, int signalNumber);

 private:
  std::string Configuration() const;

  Input m_input;
  std::string m_directory;
  std::string m_socketPath;
  std::string m_outputPath;
  std::string m_rules;
  std::string m_error;
  pid_t m_pid = -1;
};
