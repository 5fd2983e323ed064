// check over the store and over a .reg file, and the same findings as orvane-reg's warnings.
#include "CtlFixture.h"
#include "support/Files.h"
#include "support/Settings.h"

namespace {

const std::string kRoot = settings::kRoot;
const std::string kBilling = settings::ApplicationKey("Billing");

// The lines of text that hold part.
std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> lines;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = text.find('\n', begin);
    const std::string line =
        text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (line.find(part) != std::string::npos) lines.push_back(line);
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return lines;
}

using CheckTest = CtlFixture;

TEST_F(CheckTest, ListsEveryFindingOfTheStoreOnALineOfItsOwn) {
  settings::SetDword(kRoot, "OutputLoggerType", 7);
  settings::SetDword(kBilling, "DefaultLogLevl", 42);
  settings::SetString(kBilling, "DefaultLogLevel", "42");
  settings::SetDword("Software\\Vantrel\\Loging\\Orvane", "Timestamp", 1);
  const ProcessResult checked = Ctl({"check"});
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_EQ(
      LinesWith(checked.out,
                "HKLM\\Software\\Vantrel\\Logging\\Orvane: OutputLoggerType 7 is no output type")
          .size(),
      1u)
      << checked.out;
  EXPECT_EQ(LinesWith(checked.out, "\\Billing: \"DefaultLogLevl\" is not a setting").size(), 1u)
      << checked.out;
  EXPECT_EQ(LinesWith(checked.out, "\\Billing: \"DefaultLogLevel\" is REG_SZ").size(), 1u)
      << checked.out;
  EXPECT_EQ(
      LinesWith(checked.out, "HKLM\\Software\\Vantrel\\Loging: looks like a misspelling").size(),
      1u)
      << checked.out;
  EXPECT_NE(checked.out.find("\n4 findings in the store " + StorePath() + ".\n"), std::string::npos)
      << checked.out;
}

TEST_F(CheckTest, PassesSettingsThatALoadReadsWhole) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  settings::SetDword(kBilling, "DefaultLogLevel", 25);
  settings::SetDword(settings::ModuleKey("Billing", "netio"), "DefaultLogLevel", 42);
  const ProcessResult checked = Ctl({"check"});
  EXPECT_EQ(checked.exitCode, 0) << checked.out;
  EXPECT_EQ(checked.out, "No findings in the store " + StorePath() + ".\n");
}

TEST_F(CheckTest, OrvaneRegWarnsOfWhatCheckFindsAndWritesItAll) {
  const std::string file = File("fleet.reg");
  ASSERT_TRUE(files::WriteFile(
      file,
      "REGEDIT4\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing]\n"
      "\"OutputLoggerType\"=dword:00000007\n"
      "\"DefaultLogLevl\"=dword:0000002a\n"
      "\"OutputFilename\"=\"/var/log/billing.log\"\n"));
  const ProcessResult checked = Ctl({"check", file});
  EXPECT_EQ(checked.exitCode, 1);
  const std::vector<std::string> findings = LinesWith(checked.out, file + ":");
  ASSERT_EQ(findings.size(), 2u) << checked.out;
  EXPECT_EQ(findings[0].rfind(file + ":4: HKLM\\" + kBilling + ": OutputLoggerType 7", 0), 0u)
      << findings[0];
  EXPECT_EQ(findings[1].rfind(file + ":5: ", 0), 0u) << findings[1];

  const ProcessResult imported = ProcessRunner().Run({BuildPath("bin/orvane-reg"), "import", file});
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(imported.out, "The operation completed successfully.\n");
  for (const std::string& finding : findings)
    EXPECT_NE(imported.err.find("WARNING: " + finding + "\n"), std::string::npos) << imported.err;
  EXPECT_EQ(settings::ReadString(kBilling, "OutputFilename"), "/var/log/billing.log");

  const ProcessResult added =
      ProcessRunner().Run({BuildPath("bin/orvane-reg"), "add", "HKLM\\" + kBilling, "/v",
                           "DefaultLogLevel", "/d", "42", "/f"});
  EXPECT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(
      added.err,
      "WARNING: HKLM\\" + kBilling +
          ": \"DefaultLogLevel\" is REG_SZ, but Orvane reads it only as REG_DWORD: it counts as "
          "absent (store a number with /t REG_DWORD)\n");
  EXPECT_EQ(settings::ReadString(kBilling, "DefaultLogLevel"), "42");
}

TEST_F(CheckTest, NamesAModuleKeySpeltOtherwiseThanARunningProcessesModule) {
  settings::SetDword(kRoot, "OutputLoggerType", 0);
  settings::SetDword(settings::ModuleKey("Billing", "DB"), "DefaultLogLevel", 42);
  const std::string finding =
      "HKLM\\" + kBilling + "\\DB: the module key \"DB\" differs from the module \"db\"";
  EXPECT_EQ(LinesWith(Ctl({"check"}).out, finding).size(), 0u)
      << "no process has registered db yet";

  RunningLog billing({"-a", "Billing", "-m", "db", "-l", "Error"}, File("billing.out"));
  ProcessResult checked;
  EXPECT_TRUE(Eventually([&] {
    checked = Ctl({"check"});
    return !LinesWith(checked.out, finding).empty();
  })) << checked.out;
  EXPECT_EQ(checked.exitCode, 1);
}

TEST_F(CheckTest, RefusesAFileItCannotParse) {
  const std::string file = File("broken.reg");
  ASSERT_TRUE(files::WriteFile(file, "REGEDIT4\n\"orphan\"=dword:1\n"));
  const ProcessResult checked = Ctl({"check", file});
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_EQ(checked.err, "orvane-ctl: " + file + ":2: a value must follow a [key] line\n");
}

}  // namespace
