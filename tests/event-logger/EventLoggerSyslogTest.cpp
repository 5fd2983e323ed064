// CEventLogger through the real event service to a private rsyslogd (RFC 5424) and a
// private journald: each level arrives with its syslog severity, its number and its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include <orvane/platform/windows.h>

#include "sinks/EventLogger.h"
#include "support/InprocServer.h"
#include "support/Journald.h"
#include "support/Rsyslog.h"
#include "support/Settings.h"
#include "support/TempStore.h"
#include "support/TestApplicationName.h"

namespace {

const char kServiceKey[] = "Software\\Vantrel\\Logging\\EventService";

class EventLoggerSyslog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_com.Result(), S_OK);
    ASSERT_EQ(inproc::Register(ORVANE_EVENTSVC_PATH), S_OK);
    SetTestApplicationName("Billing");
  }
  void TearDown() override {
    // The logger released all it held: the server has no object left.
    EXPECT_EQ(inproc::CanUnloadNow(ORVANE_EVENTSVC_PATH), S_OK);
    CoFreeUnusedLibraries();
    SetTestApplicationName("");
  }

  // Writes "level N" at the level of each case through a new logger, which reads the
  // settings.
  template <typename Cases>
  static void WriteLevels(const Cases& cases) {
    CEventLogger logger(TestApplicationName());
    ASSERT_EQ(logger.Connect(), S_OK);
    for (const auto& c : cases)
      logger.Write("netio", c.level, ("level " + std::to_string(c.level)).c_str());
  }

  TempStore m_store;
  inproc::ComScope m_com;
};

TEST_F(EventLoggerSyslog, LinesArriveInRfc5424WithTheSyslogSeverityAndNumberOfTheirLevel) {
  CRsyslog rsyslog;
  ASSERT_TRUE(rsyslog.Start()) << rsyslog.Error();
  settings::SetString(kServiceKey, "SocketPath", rsyslog.SocketPath());
  settings::SetString(kServiceKey, "Format", "rfc5424");
  const struct {
    int level;
    const char* line;  // after the process id
  } cases[] = {
      {5,
       "0 Billing {} [orvane@32473 module=\"netio\" level=\"5\" severity=\"0\" tid=\"{}\" "
       "header=\"[#Emergency Billing(netio)\\]\"] level 5"},
      {20,
       "3 Billing {} [orvane@32473 module=\"netio\" level=\"20\" severity=\"3\" tid=\"{}\" "
       "header=\"[#Error    Billing(netio)\\]\"] level 20"},
      {30,
       "5 Billing {} [orvane@32473 module=\"netio\" level=\"30\" severity=\"5\" tid=\"{}\" "
       "header=\"[#Notice   Billing(netio)\\]\"] level 30"},
      {35,
       "6 Billing {} [orvane@32473 module=\"netio\" level=\"35\" severity=\"6\" tid=\"{}\" "
       "header=\"[#Info     Billing(netio)\\]\"] level 35"},
      {43,
       "7 Billing {} [orvane@32473 module=\"netio\" level=\"43\" severity=\"7\" tid=\"{}\" "
       "header=\"[#Level_43 Billing(netio)\\]\"] level 43"},
  };
  WriteLevels(cases);
  const std::vector<std::string> lines = rsyslog.WaitForLines(std::size(cases));
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string expected = cases[i].line;
    expected.replace(expected.find("{}"), 2, std::to_string(getpid()));
    expected.replace(expected.find("{}"), 2, std::to_string(GetCurrentThreadId()));
    EXPECT_EQ(lines[i], expected);
  }
}

TEST_F(EventLoggerSyslog, LinesArriveInTheJournalWithTheirLevelAsFields) {
  if (geteuid() != 0) GTEST_SKIP() << "a journal namespace needs root";
  CJournald journald;
  ASSERT_TRUE(journald.Start()) << journald.Error();
  settings::SetString(kServiceKey, "SocketPath", journald.SocketPath());
  settings::SetString(kServiceKey, "Format", "journal");
  const struct {
    int level;
    const char* priority;
    const char* name;
  } cases[] = {{5, "0", "#Emergency"}, {20, "3", "#Error"},   {30, "5", "#Notice"},
               {35, "6", "#Info"},     {42, "7", "#Debug_3"}, {43, "7", "#Level_43"}};
  WriteLevels(cases);
  const std::vector<JournalEntry> entries = journald.WaitForEntries(
      std::size(cases), {"SYSLOG_IDENTIFIER=Billing", "_PID=" + std::to_string(getpid())});
  ASSERT_EQ(entries.size(), std::size(cases));
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(entries[i].at("PRIORITY"), c.priority);
    EXPECT_EQ(entries[i].at("ORVANE_MODULE"), "netio");
    EXPECT_EQ(entries[i].at("ORVANE_LEVEL"), std::to_string(c.level));
    EXPECT_EQ(entries[i].at("ORVANE_LEVEL_NAME"), c.name);
    EXPECT_EQ(entries[i].at("MESSAGE"), "level " + std::to_string(c.level));
    EXPECT_EQ(entries[i].at("TID"), std::to_string(GetCurrentThreadId()));
    EXPECT_EQ(entries[i].count("CODE_FILE"), 0u);
  }
}

// A line whose place is known carries it to the journal; the severity given to the service
// stays the coarse one, and the priority follows the level.
TEST_F(EventLoggerSyslog, ALineWithItsPlaceArrivesWithTheJournaldCodeFields) {
  if (geteuid() != 0) GTEST_SKIP() << "a journal namespace needs root";
  CJournald journald;
  ASSERT_TRUE(journald.Start()) << journald.Error();
  settings::SetString(kServiceKey, "SocketPath", journald.SocketPath());
  settings::SetString(kServiceKey, "Format", "journal");
  {
    CEventLogger logger(TestApplicationName());
    ASSERT_EQ(logger.Connect(), S_OK);
    logger.WriteAt("netio", 30, "registered", SourceLocation{"src/netio.cpp", 42, "Connect"});
    logger.WriteAt("netio", 41, "bytes", SourceLocation{nullptr, 0, nullptr});
  }
  const std::vector<JournalEntry> entries =
      journald.WaitForEntries(2, {"SYSLOG_IDENTIFIER=Billing", "_PID=" + std::to_string(getpid())});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].at("PRIORITY"), "5");
  EXPECT_EQ(entries[0].at("CODE_FILE"), "src/netio.cpp");
  EXPECT_EQ(entries[0].at("CODE_LINE"), "42");
  EXPECT_EQ(entries[0].at("CODE_FUNC"), "Connect");
  EXPECT_EQ(entries[1].at("PRIORITY"), "7");
  EXPECT_EQ(entries[1].count("CODE_FILE") + entries[1].count("CODE_LINE"), 0u);
}

}  // namespace
