// A number of orvane-bench-follower processes, started together and talked to through
// pipes: each line they print is handed over with the follower it came from.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class CFollowerFleet {
 public:
  CFollowerFleet() = default;
  ~CFollowerFleet() { Stop(); }
  CFollowerFleet(const CFollowerFleet&) = delete;
  CFollowerFleet& operator=(const CFollowerFleet&) = delete;

  // Starts count followers in mode ("follow" or "idle") and waits until each has printed
  // its "ready" line, which Ready() then holds. False (and no fleet) on failure. store, when
  // given, names the ORVANE_REGISTRY of each follower (a machine of its own).
  bool Start(int count, const char* mode,
             const std::function<std::string(int follower)>& store = nullptr);
  // Closes their stdin and waits for them to end.
  void Stop();

  int Size() const { return static_cast<int>(m_followers.size()); }
  const std::string& Ready(int follower) const { return m_followers[follower].ready; }
  // Sends one line to every follower.
  void Tell(const char* line);
  // Hands each follower's lines to take until take answers true for it, for every follower
  // or until deadlineMs has passed. Returns the number of followers that got no answer.
  int Collect(const std::function<bool(int follower, const std::string& line)>& take,
              int deadlineMs);

 private:
  struct SFollower {
    pid_t pid = -1;
    int input = -1;      // its stdin
    int output = -1;     // its stdout
    bool ended = false;  // its output is closed
    std::string pending;
    std::string ready;
  };
  // Waits up to timeoutMs for output and appends what came to the followers' pending text.
  void Receive(int timeoutMs);
  bool NextLine(SFollower& follower, std::string& line);

  std::vector<SFollower> m_followers;
};
