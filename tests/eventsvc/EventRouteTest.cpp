// Which sockets the settings send to, in which order, in which form.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "eventsvc/EventRoute.h"

using eventsvc::CDatagramSocket;
using eventsvc::CEventRoute;
using eventsvc::EventFormat;

namespace {

using Candidates = std::vector<std::pair<std::string, EventFormat>>;

// Puts the route into a list of path and format in index order. One comparison then covers how
// many sockets there are, which is tried first and the form each one gets.
Candidates Of(const CEventRoute& route) {
  Candidates candidates;
  for (size_t i = 0; i < route.Count(); ++i)
    candidates.emplace_back(route.Path(i), route.Format(i));
  return candidates;
}

// A path given in a row leaves that socket as the only candidate, and kAuto then means RFC 3164,
// not the journal's form. The last row's path is a slash and kMaxPath letters, one character more
// than kMaxPath.
TEST(EventRoute, FormatAndSocketPathChooseTheSockets) {
  const std::string journal = CEventRoute::kJournalSocket, devLog = CEventRoute::kSyslogSocket;
  const std::string mine = "/run/private.sock";
  const struct {
    EventFormat format;
    std::string path;
    Candidates candidates;
  } cases[] = {
      {EventFormat::kAuto, "", {{journal, EventFormat::kJournal}, {devLog, EventFormat::kRfc3164}}},
      {EventFormat::kAuto, mine, {{mine, EventFormat::kRfc3164}}},
      {EventFormat::kJournal, "", {{journal, EventFormat::kJournal}}},
      {EventFormat::kJournal, mine, {{mine, EventFormat::kJournal}}},
      {EventFormat::kRfc3164, "", {{devLog, EventFormat::kRfc3164}}},
      {EventFormat::kRfc5424, "", {{devLog, EventFormat::kRfc5424}}},
      {EventFormat::kRfc5424, mine, {{mine, EventFormat::kRfc5424}}},
      // Too long for a socket: nowhere, rather than a log the operator did not choose.
      {EventFormat::kAuto, "/" + std::string(CDatagramSocket::kMaxPath, 'x'), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Of(CEventRoute(c.format, c.path.c_str())), c.candidates)
        << static_cast<int>(c.format) << " " << c.path;
  }
  // A default-constructed route stays without sockets until Add is called, as the transport tests
  // do.
  EXPECT_EQ(CEventRoute().Count(), 0u);
}

}  // namespace
