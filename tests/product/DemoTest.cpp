// make run's demo, run by its script into a directory of the test's own: Billing must
// follow the operator's changes, and its file must show them.
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "ProcessRunner.h"
#include "support/TempStore.h"

namespace {

struct FileLine {
  long number;
  std::string level;
  std::string module;
  std::string text;
};

// Every line of the file output once ThreadID is on: number, time of day with
// milliseconds, [level Billing(module) (thread id)], the text.
bool ParseFileLine(const std::string& line, FileLine* parsed) {
  static const std::regex pattern(
      R"(^(\d+)\t\d\d:\d\d:\d\d\.\d\d\d\t\[(#\w+) +Billing\((\w+)\) \([0-9a-f]+\)\] +(.*)$)");
  std::smatch match;
  if (!std::regex_match(line, match, pattern)) return false;
  *parsed = FileLine{std::stol(match[1]), match[2], match[3], match[4]};
  return true;
}

TEST(Demo, BillingFollowsTheOperatorFromConsoleToFile) {
  TempStore work;  // the demo's store and file go here; the script names the store itself
  const ProcessResult demo =
      ProcessRunner().Run({SourcePath("scripts/run-demo.sh"), BuildPath(""), work.Directory()});
  ASSERT_EQ(demo.exitCode, 0) << demo.out << demo.err;

  // Before the switch the console had every module.
  const std::string console =
      demo.out.substr(0, demo.out.find("==> The operator switches Billing's output"));
  for (const char* module : {"Billing(netio)]", "Billing(invoices)]", "Billing(payments)]"})
    EXPECT_NE(console.find(module), std::string::npos) << module << " missing on the console:\n"
                                                       << console;

  const std::string logFile = work.File("billing.log");
  EXPECT_NE(demo.out.find("==> Billing's file is " + logFile), std::string::npos) << demo.out;

  std::istringstream file(files::ReadFile(logFile));
  std::map<std::string, std::set<std::string>> levelsByModule;
  long previousNumber = -1;
  std::string line;
  while (std::getline(file, line)) {
    FileLine parsed;
    ASSERT_TRUE(ParseFileLine(line, &parsed)) << "not a decorated file line: " << line;
    EXPECT_GT(parsed.number, previousNumber) << line;
    previousNumber = parsed.number;
    levelsByModule[parsed.module].insert(parsed.level);
  }
  for (const char* module : {"netio", "invoices", "payments"})
    EXPECT_EQ(levelsByModule.count(module), 1u) << module << " wrote nothing to the file";
  // Only invoices was raised to 42.
  EXPECT_EQ(levelsByModule["invoices"].count("#Debug_3"), 1u);
  for (const char* module : {"netio", "payments"})
    for (const std::string& level : levelsByModule[module])
      EXPECT_EQ(level.rfind("#Debug", 0), std::string::npos) << module << " wrote " << level;
}

}  // namespace
