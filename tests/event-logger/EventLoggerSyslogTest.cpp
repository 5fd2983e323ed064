// CEventLogger through the real event service to a private rsyslogd.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include <orvane/platform/windows.h>

#include "sinks/EventLogger.h"
#include "support/InprocServer.h"
#include "support/Rsyslog.h"
#include "support/Settings.h"
#include "support/TempStore.h"
#include "support/TestApplicationName.h"

namespace {

TEST(EventLoggerSyslog, LinesArriveWithTheSyslogSeverityOfTheirLevel) {
  TempStore store;
  inproc::ComScope com;
  ASSERT_EQ(com.Result(), S_OK);
  ASSERT_EQ(inproc::Register(ORVANE_EVENTSVC_PATH), S_OK);
  CRsyslog rsyslog;
  ASSERT_TRUE(rsyslog.Start()) << rsyslog.Error();
  settings::SetString("Software\\Vantrel\\Logging\\EventService", "SocketPath", rsyslog.SocketPath());
  SetTestApplicationName("Billing");

  const struct {
    int level;
    const char* line;  // after the process id
  } cases[] = {
      {5, "2 Billing {} [orvane@32473 module=\"netio\" severity=\"3\" header=\"[#Emergency Billing(netio)\\]\"] level 5"},
      {20, "3 Billing {} [orvane@32473 module=\"netio\" severity=\"2\" header=\"[#Error    Billing(netio)\\]\"] level 20"},
      {30, "4 Billing {} [orvane@32473 module=\"netio\" severity=\"1\" header=\"[#Notice   Billing(netio)\\]\"] level 30"},
      {35, "6 Billing {} [orvane@32473 module=\"netio\" severity=\"0\" header=\"[#Info     Billing(netio)\\]\"] level 35"},
      {43, "2 Billing {} [orvane@32473 module=\"netio\" severity=\"3\" header=\"[#Level_43 Billing(netio)\\]\"] level 43"},
  };
  {
    CEventLogger logger(TestApplicationName());
    ASSERT_EQ(logger.Connect(), S_OK);
    for (const auto& c : cases) logger.Write("netio", c.level, ("level " + std::to_string(c.level)).c_str());
  }
  const std::vector<std::string> lines = rsyslog.WaitForLines(std::size(cases));
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string expected = cases[i].line;
    expected.replace(expected.find("{}"), 2, std::to_string(getpid()));
    EXPECT_EQ(lines[i], expected);
  }
  // The logger released all it held: the server has no object left.
  EXPECT_EQ(inproc::CanUnloadNow(ORVANE_EVENTSVC_PATH), S_OK);
  CoFreeUnusedLibraries();
  SetTestApplicationName("");
}

}  // namespace
