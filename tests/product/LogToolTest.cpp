// orvane-log as a shell user runs it: a separate process against a store of its own.
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "ProcessRunner.h"
#include "RegisteredStore.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"

namespace {

// The console line of the console output for application Billing, module netio.
std::string ConsoleLine(const std::string& levelName, const std::string& text) {
  char header[64];
  std::snprintf(header, sizeof header, "[%-9s Billing(netio)] ", levelName.c_str());
  return header + text + "\n";
}

class LogToolTest : public ::testing::Test {
 protected:
  LogToolTest() {
    settings::SetOutputType(settings::kRoot, OutputType::Console);
    settings::SetDword(settings::ApplicationKey("Billing"), "DefaultLogLevel", 35);
    settings::SetDword(settings::ModuleKey("Billing", "netio"), "DefaultLogLevel", 45);
  }

  ProcessResult Log(std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), BuildPath("bin/orvane-log"));
    return ProcessRunner().Run(arguments, input);
  }

  RegisteredStore m_store;
};

TEST_F(LogToolTest, TakesTheLevelAsNumberOrNameInAnyCase) {
  const struct {
    const char* argument;
    const char* name;
  } cases[] = {
      {"5", "#Emergency"},      {"Error", "#Error"},     {"#warning", "#Warning"},
      {"NOTICE", "#Notice"},    {"info", "#Info"},       {"Debug_1", "#Debug_1"},
      {"#debug_3", "#Debug_3"}, {"level_7", "#Level_7"}, {"45", "#Level_45"},
      {"1", "#Level_1"},
  };
  for (const auto& c : cases) {
    const ProcessResult result =
        Log({"-a", "Billing", "-m", "netio", "-l", c.argument, "disk", "is", "full"});
    EXPECT_EQ(result.exitCode, 0) << c.argument << ": " << result.err;
    EXPECT_NE(result.out.find(ConsoleLine(c.name, "disk is full")), std::string::npos)
        << c.argument << " gave:\n"
        << result.out;
  }
}

TEST_F(LogToolTest, RefusesBadUsageWithStatusTwoAndLogsNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"-l", "0", "x"},      {"-l", "46", "x"}, {"-l", "-3", "x"}, {"-l", "20x", "x"},
      {"-l", "Errors", "x"}, {"-l", "#", "x"},  {"-l", "", "x"},   {"-l"},
      {"-m", "netio"},       {"--bogus", "x"},  {"-a", "", "x"},   {"-", "more"},
  };
  for (const auto& arguments : cases) {
    std::vector<std::string> full = {"-a", "Billing", "-m", "netio"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    const ProcessResult result = Log(full);
    EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(arguments);
    EXPECT_NE(result.err.find("orvane-log: "), std::string::npos)
        << ::testing::PrintToString(arguments);
    EXPECT_EQ(result.out.find("Billing(netio)] x"), std::string::npos) << result.out;
  }
}

TEST_F(LogToolTest, LogsEveryNonEmptyLineOfStandardInput) {
  const ProcessResult result =
      Log({"-a", "Billing", "-m", "netio", "-l", "Warning", "-"}, "first line\n\n  second\nthird");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string expected = ConsoleLine("#Warning", "first line") +
                               ConsoleLine("#Warning", "  second") +
                               ConsoleLine("#Warning", "third");
  EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(ConsoleLine("#Warning", "")), std::string::npos) << result.out;
}

TEST_F(LogToolTest, WritesNothingAboveTheModulesLevel) {
  settings::SetDword(settings::ModuleKey("Billing", "netio"), "DefaultLogLevel", 20);
  const ProcessResult quiet = Log({"-a", "Billing", "-m", "netio", "-l", "Info", "hidden"});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out.find("hidden"), std::string::npos) << quiet.out;
  const ProcessResult loud = Log({"-a", "Billing", "-m", "netio", "-l", "Error", "shown"});
  EXPECT_NE(loud.out.find(ConsoleLine("#Error", "shown")), std::string::npos) << loud.out;
}

TEST_F(LogToolTest, ReloadReportsSuccess) {
  const ProcessResult result = Log({"-a", "Billing", "--reload"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("orvane-log: settings reloaded for Billing"), std::string::npos)
      << result.out;
}

TEST_F(LogToolTest, HelpGoesToStandardOutput) {
  const ProcessResult result = Log({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out.rfind("Usage: orvane-log", 0), 0u) << result.out;
}

TEST(LogToolFailures, NamesTheLibraryToRegisterWhenOrvaneIsNotRegistered) {
  TempStore store;
  const ProcessResult result =
      ProcessRunner().Run({BuildPath("bin/orvane-log"), "-m", "netio", "text"});
  EXPECT_EQ(result.exitCode, 1);
  char library[PATH_MAX];
  ASSERT_NE(realpath(BuildPath("lib/liborvane.so").c_str(), library), nullptr);
  EXPECT_NE(
      result.err.find(std::string("Orvane is not registered: run orvane-regsvr ") + library + "\n"),
      std::string::npos)
      << result.err;
}

TEST(LogToolFailures, ReportsAStoreThatIsNotAStore) {
  TempStore store;
  std::ofstream(store.Path()) << "this is not a registry store, only text\n";
  const ProcessResult result =
      ProcessRunner().Run({BuildPath("bin/orvane-log"), "-m", "netio", "text"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("orvane-log: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(store.Path()), std::string::npos) << result.err;
}

}  // namespace
