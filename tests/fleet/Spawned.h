// A process the test started, known by its id alone: signalled, waited for and ended by it,
// never by name, since other people's tests run etcd on the same machine.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CSpawned {
 public:
  CSpawned() = default;
  ~CSpawned() { Kill(); }
  CSpawned(const CSpawned&) = delete;
  CSpawned& operator=(const CSpawned&) = delete;

  // Standard output and error to logFile; with a pipe, its stdin and stdout are the test's.
  bool Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& logFile, bool pipe = false);
  void Signal(int number) const;
  // SIGKILL and wait: a crash, or the quickest end.
  void Kill();
  bool Running() const;
  pid_t Pid() const { return m_pid; }
  // The test's ends of the pipe.
  int Output() const { return m_output; }
  int Input() const { return m_input; }

 private:
  pid_t m_pid = -1;
  int m_input = -1;
  int m_output = -1;
};

// A loopback TCP port free now.
int FreePort();
// Polls until done answers true or deadlineMs has passed; done's last answer.
bool WaitUntil(int deadlineMs, const std::function<bool()>& done);
