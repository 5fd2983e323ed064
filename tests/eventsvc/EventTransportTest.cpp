// The transport against real daemons: the form follows the socket that answers, journald
// first, syslog when journald is gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "eventsvc/EventTransport.h"
#include "eventsvc/JournalMessage.h"
#include "eventsvc/Rfc3164Message.h"
#include "support/Journald.h"
#include "support/Rsyslog.h"

using eventsvc::CEventRoute;
using eventsvc::CEventTransport;
using eventsvc::CJournalMessage;
using eventsvc::CRfc3164Message;
using eventsvc::EventContext;
using eventsvc::EventFields;
using eventsvc::EventFormat;
using eventsvc::SendResult;

namespace {

// Reconnection is throttled to once a second: keep asking within a generous deadline.
bool AcquireSoon(CEventTransport& transport, CEventTransport::Connection* connection) {
  // A steady clock keeps the 30 seconds true even if the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Acquire is tried before the deadline is looked at, so a connection that is ready costs no
  // wait. After each refusal the loop sleeps 50 ms, which gives about twenty attempts within the
  // throttle's second.
  while (!transport.Acquire(connection)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST(EventTransport, PrefersTheJournalAndFallsBackToSyslogWhenItGoes) {
  if (geteuid() != 0) GTEST_SKIP() << "a journal namespace needs root";
  CJournald journald;
  ASSERT_TRUE(journald.Start()) << journald.Error();
  CRsyslog rsyslog(CRsyslog::Input::kDebianDefault);
  ASSERT_TRUE(rsyslog.Start()) << rsyslog.Error();
  CEventRoute route;
  // The order of the Add calls is the order of preference: the journal is tried first, and syslog
  // gets its turn when the journal doesn't answer.
  route.Add(journald.SocketPath().c_str(), EventFormat::kJournal);
  route.Add(rsyslog.SocketPath().c_str(), EventFormat::kRfc3164);
  CEventTransport transport;
  transport.SetRoute(route);
  const EventFields event = {2, "Billing", "netio", "gateway unreachable",
                             "[#Error    Billing(netio)]"};

  CEventTransport::Connection connection;
  ASSERT_TRUE(transport.Acquire(&connection));
  // The format comes with the connection because the caller builds the message. Acquire must
  // therefore come before the choice between CJournalMessage and CRfc3164Message.
  EXPECT_EQ(connection.format, EventFormat::kJournal);
  EXPECT_EQ(transport.Send(connection, CJournalMessage(event).Pieces()), SendResult::kSent);
  // Matching on the process id keeps entries written by anything else out of the count.
  const std::vector<JournalEntry> entries =
      journald.WaitForEntries(1, {"_PID=" + std::to_string(getpid())});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].at("ORVANE_MODULE"), "netio");

  journald.Stop();
  // Sends on the connection acquired while journald was alive. The event is reported lost, not
  // passed on to syslog, where its journal form would be unreadable; the caller has to acquire
  // again and build a new message.
  EXPECT_EQ(transport.Send(connection, CJournalMessage(event).Pieces()), SendResult::kLost);
  ASSERT_TRUE(AcquireSoon(transport, &connection));
  EXPECT_EQ(connection.format, EventFormat::kRfc3164);
  // The syslog form needs the host and process id from its caller, while the journal message above
  // is built from the event alone.
  const EventContext context = {"host1", static_cast<DWORD>(getpid()), {}, 0};
  EXPECT_EQ(transport.Send(connection, CRfc3164Message(event, context).Pieces()),
            SendResult::kSent);
  const std::vector<std::string> lines = rsyslog.WaitForLines(1);
  ASSERT_EQ(lines.size(), 1u);
  // Severity 2 arrives as 3, and the name appears both as program name and as application name. Of
  // the two blanks after the process id, one belongs to the message itself, as it follows the
  // tag's colon.
  EXPECT_EQ(lines[0], "3 Billing Billing " + std::to_string(getpid()) +
                          "  [#Error    Billing(netio)] gateway unreachable");
}

// Eight threads write while journald goes away under them: every event is sent or dropped,
// none is lost uncounted, and no event built for the journal ever reaches syslog.
TEST(EventTransport, AFallBackUnderLoadKeepsEachFormToItsOwnDaemon) {
  if (geteuid() != 0) GTEST_SKIP() << "a journal namespace needs root";
  CJournald journald;
  ASSERT_TRUE(journald.Start()) << journald.Error();
  CRsyslog rsyslog(CRsyslog::Input::kDebianDefault);
  ASSERT_TRUE(rsyslog.Start()) << rsyslog.Error();
  CEventRoute route;
  route.Add(journald.SocketPath().c_str(), EventFormat::kJournal);
  route.Add(rsyslog.SocketPath().c_str(), EventFormat::kRfc3164);
  CEventTransport transport;
  transport.SetRoute(route);

  constexpr int kThreads = 8, kEventsPerThread = 3000;
  std::atomic<int> written{0}, sentAsSyslog{0}, unsent{0};
  std::atomic<bool> stopped{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      const EventFields event = {2, "Billing", "netio", "burst", "[#Error    Billing(netio)]"};
      const EventContext context = {"host1", static_cast<DWORD>(getpid()), {}, 0};
      for (int i = 0; i < kEventsPerThread; ++i) {
        // Acquired anew for every event, so a thread goes over to syslog's form as soon as the
        // transport does.
        CEventTransport::Connection connection;
        // Starting from kLost counts an event without a connection as unsent, just like one whose
        // sending failed.
        SendResult result = SendResult::kLost;
        if (transport.Acquire(&connection)) {
          // Another thread may cause the fall-back between Acquire and Send. Passing the
          // connection along ties the message to the socket it was built for, whichever one the
          // transport uses by then.
          result = connection.format == EventFormat::kJournal
                       ? transport.Send(connection, CJournalMessage(event).Pieces())
                       : transport.Send(connection, CRfc3164Message(event, context).Pieces());
          if (result == SendResult::kSent && connection.format == EventFormat::kRfc3164)
            ++sentAsSyslog;
        }
        if (result != SendResult::kSent) ++unsent;
        // Half of 8 times 3000 is 12000. The atomic increment gives each number to one thread
        // only, so a single thread stops journald while the others keep writing.
        if (++written == kThreads * kEventsPerThread / 2 && !stopped.exchange(true))
          journald.Stop();
        // Now and then a pause, for rsyslog to keep up and for the fall-back's second.
        if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_GT(unsent.load(), 0) << "the events while no daemon answered";
  // Fatal, because with no event sent as syslog the comparisons below would hold without testing
  // anything.
  ASSERT_GT(sentAsSyslog.load(), 0) << "rsyslog took over";
  const std::vector<std::string> lines =
      rsyslog.WaitForLines(static_cast<size_t>(sentAsSyslog.load()));
  // As many lines as successful sends: a shortfall would mean an event reported as sent but lost.
  EXPECT_EQ(lines.size(), static_cast<size_t>(sentAsSyslog.load()));
  const std::string expected =
      "3 Billing Billing " + std::to_string(getpid()) + "  [#Error    Billing(netio)] burst";
  // All events are alike, so every line must equal this one; an entry in the journal's form that
  // strayed to syslog would stand out.
  for (const std::string& line : lines) ASSERT_EQ(line, expected);
}

TEST(EventTransport, NoSocketToReachGivesNoConnection) {
  CEventTransport transport;
  CEventTransport::Connection connection;
  EXPECT_FALSE(transport.Acquire(&connection));  // no route yet
  CEventRoute route;
  // Two candidates that don't exist show that Acquire goes through the whole route and then
  // returns false, rather than waiting for a socket to appear.
  route.Add("/nonexistent/orvane/journal.sock", EventFormat::kJournal);
  route.Add("/nonexistent/orvane/log.sock", EventFormat::kRfc3164);
  transport.SetRoute(route);
  EXPECT_FALSE(transport.Acquire(&connection));
}

}  // namespace
