// A private systemd-journald for one test: a journal namespace of its own
// ("orvane-test-PID-N", its sockets in /run/systemd/journal.NAME, anything it forwards
// sent there too), read back with journalctl. Stopped, and every file of the namespace
// removed, by the destructor. Needs root (journald's sockets live under /run/systemd).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

using JournalEntry = std::map<std::string, std::string>;

class CJournald {
 public:
  CJournald();
  ~CJournald();
  CJournald(const CJournald&) = delete;
  CJournald& operator=(const CJournald&) = delete;

  // Starts the daemon and waits for its socket; false, with Error() saying why, if it fails.
  bool Start();
  // Ends the daemon in order (SIGTERM) and waits for it; its entries stay readable.
  void Stop();

  const std::string& Namespace() const { return m_namespace; }
  // The native protocol's socket.
  const std::string& SocketPath() const { return m_socketPath; }
  // Where the daemon forwards to syslog, when something listens there.
  std::string ForwardSocketPath() const { return m_runtimeDirectory + "/syslog"; }
  const std::string& Error() const { return m_error; }

  // The entries that journalctl --namespace=NAME shows with these arguments (matches, -t,
  // -p, ...), each as its fields, read through -o export.
  std::vector<JournalEntry> Entries(const std::vector<std::string>& arguments = {}) const;
  // Polls until at least count entries match, or the (generous) deadline passes.
  std::vector<JournalEntry> WaitForEntries(size_t count, const std::vector<std::string>& arguments,
                                           int deadlineSeconds = 60) const;
  // journalctl's own output for these arguments (-o short and so on), for a reader's eyes.
  std::string Show(const std::vector<std::string>& arguments) const;

 private:
  void RemoveFiles() const;

  std::string m_namespace;
  std::string m_runtimeDirectory;
  std::string m_socketPath;
  std::string m_error;
  pid_t m_pid = -1;
};
