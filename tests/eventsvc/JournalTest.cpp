// The service through COM, against a private journald: the fields an operator queries, the
// query itself, and texts of every shape as one entry each.
#include <unistd.h>

#include <string>
#include <thread>

#include "eventsvc/ServiceFixture.h"
#include "support/Journald.h"
#include "support/Rsyslog.h"
#include "support/Settings.h"

namespace {

// Runs the service against a private journald by pointing the Format and SocketPath settings at
// it, so the writers that MakeWriter supplies in these tests send there. Its Expect hides the one
// of ServiceFixture and returns journal entries instead of lines.
class Journal : public ServiceFixture {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, and GoogleTest then leaves out the test body, so
    // without root no journald is started and no setting is changed here.
    if (geteuid() != 0) GTEST_SKIP() << "a journal namespace needs root";
    // The base goes first so that the two settings below have the last word.
    ServiceFixture::SetUp();
    ASSERT_TRUE(m_journald.Start()) << m_journald.Error();
    settings::SetString(kServiceSettingsKey, "Format", "journal");
    settings::SetString(kServiceSettingsKey, "SocketPath", m_journald.SocketPath());
  }

  // This process's entries that also match arguments.
  std::vector<JournalEntry> Expect(size_t count, std::vector<std::string> arguments = {}) {
    // The list is taken by value so that this match can be added to it. journald fills in _PID
    // itself from the sender, which keeps the entries of other processes out of the count.
    arguments.push_back("_PID=" + std::to_string(getpid()));
    const std::vector<JournalEntry> entries = m_journald.WaitForEntries(count, arguments);
    EXPECT_EQ(entries.size(), count);
    return entries;
  }

  CJournald m_journald;
};

std::string Field(const JournalEntry& entry, const char* name) {
  const auto found = entry.find(name);
  return found != entry.end() ? found->second : "<none>";
}

TEST_F(Journal, EventsArriveWithIdentifierPriorityModuleLevelAndText) {
  const Ref<IEventWriter> writer = MakeWriter();
  ASSERT_NE(writer.Get(), nullptr);
  // The level named in the header decides, not the event severity: 3 gives priority 7 with
  // #Level_43 and 0 with #Emergency. An unnamed level above the debugging ones thus still counts
  // as debugging.
  const struct {
    int severity;
    const char* header;
    const char* priority;
    const char* level;
    const char* levelName;
  } cases[] = {
      {2, "[#Error    Billing(netio)]", "3", "20", "#Error"},
      {1, "[#Notice   Billing(netio) (1a2c)]", "5", "30", "#Notice"},
      {0, "[#Debug_3  Billing(netio)]", "7", "42", "#Debug_3"},
      {3, "[#Level_43 Billing(netio)]", "7", "43", "#Level_43"},
      {3, "[#Emergency Billing(netio)]", "0", "5", "#Emergency"},
  };
  for (const auto& c : cases) {
    // The level's name doubles as the text, so MESSAGE ties each entry to its case.
    ASSERT_EQ(writer->WriteEvent(c.severity, "Billing", "netio", c.levelName, c.header, 0), S_OK);
  }
  const std::vector<JournalEntry> entries = Expect(std::size(cases));
  ASSERT_EQ(entries.size(), std::size(cases));
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& c = cases[i];
    const JournalEntry& entry = entries[i];
    // This value marks an entry that came by journald's native protocol and not through its syslog
    // socket.
    EXPECT_EQ(Field(entry, "_TRANSPORT"), "journal");
    EXPECT_EQ(Field(entry, "SYSLOG_IDENTIFIER"), "Billing");
    EXPECT_EQ(Field(entry, "PRIORITY"), c.priority);
    EXPECT_EQ(Field(entry, "SYSLOG_FACILITY"), "1");
    EXPECT_EQ(Field(entry, "ORVANE_MODULE"), "netio");
    EXPECT_EQ(Field(entry, "ORVANE_LEVEL"), c.level);
    EXPECT_EQ(Field(entry, "ORVANE_LEVEL_NAME"), c.levelName);
    EXPECT_EQ(Field(entry, "ORVANE_HEADER"), c.header);
    EXPECT_EQ(Field(entry, "TID"), std::to_string(GetCurrentThreadId()));
    // WriteEvent has no arguments for a place in the source, so the field must be absent and not
    // merely empty.
    EXPECT_EQ(Field(entry, "CODE_FILE"), "<none>");
    EXPECT_EQ(Field(entry, "MESSAGE"), c.levelName);
  }
}

// journalctl shows the thread and the place as its own clients' fields, and -p, which
// filters on them, leaves a notice out of warnings and debugging out of info.
TEST_F(Journal, ThePlaceInTheSourceAndThePriorityFiltersAreJournaldsOwn) {
  const Ref<IEventWriter> writer = MakeWriter();
  ASSERT_NE(writer.Get(), nullptr);
  Ref<IEventWriter2> located;
  ASSERT_EQ(writer->QueryInterface(IID_IEventWriter2, located.Out()), S_OK);
  DWORD threadId = 0;
  // A thread of its own has another id than the one running the test, so the TID checked below can
  // only be right if it was taken from the writing thread.
  std::thread([&] {
    threadId = GetCurrentThreadId();
    located->WriteEventAt(2, "Billing", "netio", "gateway unreachable",
                          "[#Error    Billing(netio)]", "src/netio.cpp", 42, "Connect", 0);
  }).join();
  // This event and the next share event severity 1, and only their headers tell notice, priority
  // 5, from warning, priority 4. The first filter below depends on that difference.
  writer->WriteEvent(1, "Billing", "netio", "registered", "[#Notice   Billing(netio)]", 0);
  writer->WriteEvent(1, "Billing", "netio", "slow answer", "[#Warning  Billing(netio)]", 0);
  writer->WriteEvent(0, "Billing", "netio", "connected", "[#Info     Billing(netio)]", 0);
  writer->WriteEvent(0, "Billing", "netio", "bytes", "[#Debug_1  Billing(netio)]", 0);
  const std::vector<JournalEntry> entries = Expect(5);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(Field(entries[0], "TID"), std::to_string(threadId));
  EXPECT_EQ(Field(entries[0], "CODE_FILE"), "src/netio.cpp");
  EXPECT_EQ(Field(entries[0], "CODE_LINE"), "42");
  EXPECT_EQ(Field(entries[0], "CODE_FUNC"), "Connect");

  const std::string pid = "_PID=" + std::to_string(getpid());
  // A single level after -p selects it and everything more severe, here 0 to 4, so the notice at 5
  // is left out. With -o cat only the message texts are printed, one to a line.
  EXPECT_EQ(m_journald.Show({pid, "-p", "warning", "-o", "cat"}),
            "gateway unreachable\nslow answer\n");
  // Widening to info takes in 5 and 6, so the notice and the connection appear, while #Debug_1 at
  // 7 still does not.
  EXPECT_EQ(m_journald.Show({pid, "-p", "info", "-o", "cat"}),
            "gateway unreachable\nregistered\nslow answer\nconnected\n");
  EXPECT_EQ(m_journald.Show({pid, "CODE_FUNC=Connect", "-o", "cat"}), "gateway unreachable\n");
}

// The operator's question, "what went wrong in Billing's netio?", asked as journalctl asks it.
TEST_F(Journal, TheOperatorsQueryFindsTheErrorsOfOneModule) {
  const Ref<IEventWriter> writer = MakeWriter();
  ASSERT_NE(writer.Get(), nullptr);
  // Two of the six events answer the query. The others each miss it in one respect: #Info and
  // #Warning are too mild, one belongs to the module invoices and one to the application Payroll.
  writer->WriteEvent(2, "Billing", "netio", "gateway unreachable", "[#Error    Billing(netio)]", 0);
  writer->WriteEvent(0, "Billing", "netio", "connected", "[#Info     Billing(netio)]", 0);
  writer->WriteEvent(1, "Billing", "netio", "slow answer", "[#Warning  Billing(netio)]", 0);
  writer->WriteEvent(2, "Billing", "invoices", "no printer", "[#Error    Billing(invoices)]", 0);
  writer->WriteEvent(2, "Payroll", "netio", "gateway unreachable", "[#Error    Payroll(netio)]", 0);
  writer->WriteEvent(3, "Billing", "netio", "out of sockets", "[#Emergency Billing(netio)]", 0);
  // Waits for all six before asking, as the queries below do not wait and could otherwise run
  // ahead of the journal.
  ASSERT_EQ(Expect(6).size(), 6u);

  // The filter err covers priorities 0 to 3, so the emergency is found beside the error. No
  // process id is given here, so the counts rest on the private journal holding no other matching
  // events.
  const std::vector<JournalEntry> found =
      m_journald.Entries({"-t", "Billing", "ORVANE_MODULE=netio", "-p", "err"});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(Field(found[0], "MESSAGE"), "gateway unreachable");
  EXPECT_EQ(Field(found[1], "MESSAGE"), "out of sockets");
  const std::string shown =
      m_journald.Show({"-t", "Billing", "ORVANE_MODULE=netio", "-p", "err", "-o", "cat"});
  EXPECT_EQ(shown, "gateway unreachable\nout of sockets\n");
}

// However the text looks, and however large, an event is one entry, readable as text.
TEST_F(Journal, EveryTextIsOneEntryOfValidUtf8) {
  Ref<IEventChannel> channel;
  const Ref<IEventWriter> writer = MakeWriter(&channel);
  ASSERT_NE(writer.Get(), nullptr);
  std::string invalid, invalidEscaped;
  // The byte e9 followed by a plain t is not valid UTF-8, so each round adds one byte that must be
  // escaped and one that must not: 2 bytes become 5.
  for (int i = 0; i < 1000; ++i) {
    invalid += "\xe9t";
    invalidEscaped += "\\xe9t";
  }
  std::string large;  // beyond a datagram: at most 8 MiB on any kernel, so 9 MiB
  for (int i = 0; large.size() < (size_t{9} << 20); ++i) large += std::to_string(i) + ",";
  // A line break is kept in the text, whereas the escape character, the carriage return and the
  // invalid byte come out as a backslash, an x and two hexadecimal digits.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"first line\nsecond line", "first line\nsecond line"},
      {"caf\xe9 \x1b[1mbold\r", "caf\\xe9 \\x1b[1mbold\\x0d"},
      {invalid, invalidEscaped},  // more escapes than one datagram's pieces
      {std::string(300000, 'm'), std::string(300000, 'm')},
      {large, large},
  };
  for (const auto& c : cases) {
    // The module holds an invalid byte as well, so each case also checks that a name is escaped
    // beside the text.
    ASSERT_EQ(writer->WriteEvent(0, "Billing", "caf\xe9", c.text.c_str(), "h", 0), S_OK);
  }
  const std::vector<JournalEntry> entries = Expect(std::size(cases));
  ASSERT_EQ(entries.size(), std::size(cases));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(Field(entries[i], "MESSAGE"), cases[i].message) << i;
    EXPECT_EQ(Field(entries[i], "ORVANE_MODULE"), "caf\\xe9");
  }
  ULONGLONG sent = 0, dropped = 0;
  ASSERT_EQ(channel->GetCounts(&sent, &dropped), S_OK);
  // However an entry had to be delivered, it counts as one sent event, so the 9 MiB text adds no
  // more than the short ones.
  EXPECT_EQ(sent, std::size(cases));
  EXPECT_EQ(dropped, 0u);
}

// Debian's journald forwards to syslog, and Debian's rsyslog takes it with its default
// input: the application is the program name there too.
TEST_F(Journal, DebiansRsyslogGetsTheApplicationFromTheJournal) {
  CRsyslog rsyslog(CRsyslog::Input::kDebianDefault);
  // This rsyslog listens where journald forwards to, while the writer still sends to journald, so
  // whatever arrives here has passed through the journal.
  rsyslog.SetSocketPath(m_journald.ForwardSocketPath());
  // The rule writes an event only if both names are Billing. The Payroll event is sent first, so
  // if the rule let it through, it would be the first line.
  rsyslog.SetRules(
      "if $programname == \"Billing\" and $app-name == \"Billing\" then {\n"
      "  action(type=\"omfile\" file=\"" +
      rsyslog.OutputPath() + "\")\n}\n");
  ASSERT_TRUE(rsyslog.Start()) << rsyslog.Error();
  const Ref<IEventWriter> writer = MakeWriter();
  ASSERT_NE(writer.Get(), nullptr);
  writer->WriteEvent(0, "Payroll", "netio", "not for this rule", "[#Info     Payroll(netio)]", 0);
  writer->WriteEvent(2, "Billing", "netio", "gateway unreachable", "[#Error    Billing(netio)]", 0);
  const std::vector<std::string> lines = rsyslog.WaitForLines(1);
  ASSERT_EQ(lines.size(), 1u);
  // Only the part from the application onwards is compared, with the process id in brackets,
  // because the time and the host in front of it vary.
  EXPECT_NE(lines[0].find(" Billing[" + std::to_string(getpid()) + "]: gateway unreachable"),
            std::string::npos)
      << lines[0];
}

TEST_F(Journal, AStoppedJournalDropsAndCounts) {
  Ref<IEventChannel> channel;
  const Ref<IEventWriter> writer = MakeWriter(&channel);
  ASSERT_NE(writer.Get(), nullptr);
  EXPECT_EQ(writer->WriteEvent(0, "a", "m", "sent", "h", 0), S_OK);
  // The first event must be in the journal before the daemon is stopped, so that the single sent
  // event counted below is also one that arrived.
  ASSERT_EQ(Expect(1).size(), 1u);
  m_journald.Stop();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(writer->WriteEvent(0, "a", "m", "lost", "h", 0), EVENTSVC_E_DROPPED);
  ULONGLONG sent = 0, dropped = 0;
  ASSERT_EQ(channel->GetCounts(&sent, &dropped), S_OK);
  EXPECT_EQ(sent, 1u);
  EXPECT_EQ(dropped, 3u);
}

}  // namespace
