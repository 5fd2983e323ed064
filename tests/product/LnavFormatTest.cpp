// lnav, as Debian ships it, reading the file output with Orvane's format for it: every
// level as lnav names it, and the line's application, module and thread as columns.
#include <gtest/gtest.h>

#include <string>

#include "ProcessRunner.h"
#include "RegisteredStore.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"

namespace {

class LnavFormatTest : public ::testing::Test {
 protected:
  LnavFormatTest() {
    // lnav looks for a user's formats in its configuration folder: the formats of the source
    // tree alone, not the user's.
    m_lnav.SetEnv("HOME", m_store.Store().File("home"));
    m_lnav.SetEnv("XDG_CONFIG_HOME", m_store.Store().File("home/.config"));
    m_lnav.SetEnv("FORMATS", SourcePath("packaging/lnav"));
    m_lnav.Shell(
        "mkdir -p \"$XDG_CONFIG_HOME/lnav/formats/orvane\"\n"
        "cp \"$FORMATS\"/*.json \"$XDG_CONFIG_HOME/lnav/formats/orvane/\"");
    settings::SetOutputType(settings::kRoot, OutputType::File);
    settings::SetString(settings::kRoot, "OutputFilename", LogFile());
    settings::SetDword(settings::ApplicationKey("Billing"), "DefaultLogLevel", 45);
  }

  std::string LogFile() const { return m_store.Store().File("billing.log"); }

  void Log(const std::string& level, const std::string& text) {
    const ProcessResult result = ProcessRunner().Run(
        {BuildPath("bin/orvane-log"), "-a", "Billing", "-m", "netio", "-l", level, text});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }

  // The result of an SQL query over the log, as CSV: a line of column names, then the rows.
  std::string Query(const std::string& sql) {
    const ProcessResult result =
        m_lnav.Run({"lnav", "-n", "-c", ";" + sql, "-c", ":write-csv-to -", LogFile()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result.out;
  }

  RegisteredStore m_store;
  ProcessRunner m_lnav;
};

// lnav checks each format and the samples it carries, and refuses a broken one.
TEST_F(LnavFormatTest, LnavAcceptsBothFormats) {
  const ProcessResult checked = m_lnav.Run({"lnav", "-C"});
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.err, "");
}

TEST_F(LnavFormatTest, EveryLevelHasLnavsNameForIt) {
  // Each pair: a level, and the level lnav gives it (a level between two named ones is
  // the one below it, as for the system log).
  const struct {
    const char* level;
    const char* lnav;
  } cases[] = {
      {"Emergency", "fatal"}, {"Alert", "fatal"}, {"3", "fatal"},         {"Critical", "critical"},
      {"18", "critical"},     {"Error", "error"}, {"Warning", "warning"}, {"27", "warning"},
      {"Info", "info"},       {"38", "info"},     {"Debug_1", "debug"},   {"Debug_2", "debug2"},
      {"Debug_3", "debug3"},  {"44", "debug3"},
  };
  for (const auto& c : cases) Log(c.level, std::string("at ") + c.level);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    const std::string rows = Query(std::string("SELECT log_level FROM orvane_text_log WHERE "
                                               "log_body = 'at ") +
                                   c.level + "'");
    EXPECT_EQ(rows, std::string("log_level\n") + c.lnav + "\n");
  }
  // Orvane's own notices, of every run, are notices.
  size_t notices = 0;
  const std::string file = files::ReadFile(LogFile());
  for (size_t at = file.find("[#Notice "); at != std::string::npos;
       at = file.find("[#Notice ", at + 1))
    ++notices;
  EXPECT_GE(notices, std::size(cases));
  EXPECT_EQ(Query("SELECT count(*) AS lines FROM orvane_text_log WHERE log_level = 'notice'"),
            "lines\n" + std::to_string(notices) + "\n");
}

TEST_F(LnavFormatTest, ApplicationModuleAndThreadAreColumns) {
  settings::SetDword(settings::kRoot, "ThreadID", 1);
  Log("Error", "refused (retry 3)] later");
  const std::string rows = Query(
      "SELECT app, module, length(thread) > 0 AS has_thread, log_body FROM orvane_text_log "
      "WHERE log_level = 'error'");
  EXPECT_EQ(rows, "app,module,has_thread,log_body\nBilling,netio,1,refused (retry 3)] later\n");
}

}  // namespace
