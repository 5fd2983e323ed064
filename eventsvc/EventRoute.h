// Where events go and in which form, from the Format and SocketPath settings: the sockets
// to try, in order, each with the form its daemon reads.
//
//   Format    SocketPath unset                          SocketPath set
//   auto      journald's socket (journal), or else      that socket, rfc3164
//             /dev/log (rfc3164)
//   journal   journald's socket                          that socket (a journal namespace's)
//   rfc3164   /dev/log                                   that socket
//   rfc5424   /dev/log                                   that socket
//
// A path too long for a socket gives no socket at all: its events are dropped rather than
// sent to a log the operator did not choose.
#pragma once

#include <cstddef>

#include "eventsvc/DatagramSocket.h"
#include "eventsvc/EventFormat.h"

namespace eventsvc {

class CEventRoute {
 public:
  static constexpr const char* kJournalSocket = "/run/systemd/journal/socket";
  static constexpr const char* kSyslogSocket = "/dev/log";
  static constexpr size_t kMaxCandidates = 2;

  // No socket: every event is dropped.
  CEventRoute() = default;
  // path "" for the format's default.
  CEventRoute(EventFormat format, const char* path);

  size_t Count() const { return m_count; }
  const char* Path(size_t i) const { return m_paths[i]; }
  // Never kAuto.
  EventFormat Format(size_t i) const { return m_formats[i]; }

  // One more socket to try after the others (format not kAuto, path short enough); ignored
  // when the route holds kMaxCandidates already.
  void Add(const char* path, EventFormat format);

 private:
  char m_paths[kMaxCandidates][CDatagramSocket::kMaxPath + 1] = {};
  EventFormat m_formats[kMaxCandidates] = {};
  size_t m_count = 0;
};

}  // namespace eventsvc
