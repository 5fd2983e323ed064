// The check's findings, each from a small tree that shows one mistake an operator makes.
#include <gtest/gtest.h>

#include "FileTree.h"
#include "NearestName.h"
#include "SettingsCheck.h"

namespace {

using settingstest::FileTree;
using settingstest::kApps;
using settingstest::kBilling;
using settingstest::kNetio;
using settingstest::kRoot;

constexpr long long kNow = 1700000000;

std::vector<toolsettings::SFinding> Check(const std::string& body, bool reportMissing = true) {
  toolsettings::SCheckContext context;
  context.now = kNow;
  context.registered.push_back({"Billing", "db"});
  context.reportMissing = reportMissing;
  return toolsettings::CheckTree(*FileTree(body), context);
}

std::string All(const std::vector<toolsettings::SFinding>& findings) {
  std::string text;
  for (const auto& finding : findings) text += finding.key + ": " + finding.message + "\n";
  return text;
}

TEST(SettingsCheckTest, NamesEachMistakeAtItsKey) {
  const std::string complete = std::string(kRoot) + kApps + kBilling;
  const struct {
    const char* what;
    std::string body;
    const char* key;      // the end of the finding's key
    const char* message;  // part of its message
  } cases[] = {
      {"misspelt value", complete + "\"DefaultLogLevl\"=dword:00000019\n", "\\Billing",
       "\"DefaultLogLevl\" is not a setting Orvane reads; did you mean \"DefaultLogLevel\"?"},
      {"level as text", complete + "\"DefaultLogLevel\"=\"25\"\n", "\\Billing",
       "is REG_SZ, but Orvane reads it only as REG_DWORD: it counts as absent"},
      {"dword of eight bytes", complete + "\"DefaultLogLevel\"=hex(4):19,00,00,00,00,00,00,00\n",
       "\\Billing", "a REG_DWORD of 8 bytes, not 4"},
      {"no such output type", std::string(kRoot) + "\"OutputLoggerType\"=dword:00000007\n" + kApps,
       "\\Orvane", "OutputLoggerType 7 is no output type"},
      {"the root's type at the root",
       std::string(kRoot) + "\"OutputLoggerType\"=dword:00000005\n" + kApps, "\\Orvane",
       "means something only at an application's key"},
      {"application value at the root",
       std::string(kRoot) + "\"DefaultLogLevel\"=dword:00000019\n" + kApps, "\\Orvane",
       "is read only at an application's key and a module's key, not here"},
      {"level above 45", complete + "\"DefaultLogLevel\"=dword:00000064\n", "\\Billing",
       "DefaultLogLevel 100 is above 45: it counts as 45"},
      {"reload back to back",
       std::string(kRoot) + "\"ReloadTime(millisec)\"=dword:00000000\n" + kApps, "\\Orvane",
       "back to back"},
      {"misspelt key path", complete + "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Loging\\Orvane]\n",
       "\\Vantrel\\Loging", "looks like a misspelling of HKLM\\Software\\Vantrel\\Logging"},
      {"misspelt Applications Settings",
       std::string(kRoot) + kApps +
           "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Application Settings]\n",
       "\\Application Settings", "did you mean \"Applications Settings\"?"},
      {"key below a module",
       complete + "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications "
                  "Settings\\Billing\\netio\\deeper]\n",
       "\\netio\\deeper", "no key below a module's key"},
      {"value in Applications Settings",
       std::string(kRoot) + kApps + "\"DefaultLogLevel\"=dword:1\n", "\\Applications Settings",
       "go in its own key"},
      {"module key in other letter case",
       complete + "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications "
                  "Settings\\Billing\\DB]\n",
       "\\Billing\\DB",
       "differs from the module \"db\" that Billing registered only in letter case"},
      {"temporary level without an end", complete + "\"TemporaryLogLevel\"=dword:0000002a\n",
       "\\Billing", "TemporaryLogLevel without TemporaryLogLevelUntil is ignored"},
      {"expired temporary level",
       complete + kNetio +
           "\"TemporaryLogLevel\"=dword:0000002a\n\"TemporaryLogLevelUntil\"=dword:6553f100\n",
       "\\Billing\\netio",
       "expired at 2023-11-14 22:13:20 UTC and is ignored (orvane-ctl clear Billing/netio"},
      {"unknown event format",
       "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\EventService]\n\"Format\"=\"xml\"\n" +
           complete,
       "\\EventService", "counts as auto"},
      {"no Applications Settings", kRoot, "\\Applications Settings",
       "does not exist: no output is ever selected"},
      {"no settings at all", "[HKEY_LOCAL_MACHINE\\Software]\n", "\\Orvane", "does not exist"},
      {"file output without a name", complete + "\"OutputLoggerType\"=dword:00000003\n",
       "\\Billing", "output type 3 (file) with no OutputFilename"},
  };
  for (const auto& c : cases) {
    const auto findings = Check(c.body);
    ASSERT_EQ(findings.size(), 1u) << c.what << ":\n" << All(findings);
    const std::string& key = findings[0].key;
    const std::string end = c.key;
    EXPECT_TRUE(key.size() >= end.size() &&
                key.compare(key.size() - end.size(), end.size(), end) == 0)
        << c.what << ": " << key;
    EXPECT_NE(findings[0].message.find(c.message), std::string::npos)
        << c.what << ": " << findings[0].message;
  }
}

TEST(SettingsCheckTest, FindsNothingInSettingsThatALoadReadsWhole) {
  const std::string body =
      std::string(kRoot) +
      "@=\"\"\n\"ReloadTime(millisec)\"=dword:00001388\n\"OutputLoggerType\"=dword:3\n"
      "\"OutputFilename\"=\"/var/log/b.log\"\n\"timestamp\"=dword:1\n" +
      kApps + kBilling +
      "\"OutputLoggerType\"=dword:5\n\"DefaultLogLevel\"=dword:2d\n"
      "\"TemporaryLogLevel\"=dword:2a\n\"TemporaryLogLevelUntil\"=dword:7fffffff\n" +
      kNetio + "\"DefaultLogLevel\"=dword:0\n" +
      "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\EventService]\n"
      "\"Format\"=\"RFC5424\"\n\"SocketPath\"=hex(2):2f,00\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID]\n\"Anything\"=\"x\"\n";
  EXPECT_EQ(All(Check(body)), "");
}

TEST(SettingsCheckTest, AFileThatAddsToTheStoreLacksNothing) {
  EXPECT_EQ(All(Check(std::string(kNetio) + "\"DefaultLogLevel\"=dword:2a\n", false)), "");
  EXPECT_EQ(Check("[HKEY_LOCAL_MACHINE\\Software]\n", false).size(), 0u);
}

TEST(SettingsCheckTest, FindingsOfAFileCarryTheirLines) {
  const auto findings = Check(std::string(kBilling) + "\n\"DefaultLogLevl\"=dword:1\n", false);
  ASSERT_EQ(findings.size(), 1u) << All(findings);
  EXPECT_EQ(findings[0].line, 4);
}

TEST(SettingsCheckTest, ChecksOneValueAsOrvaneRegAddsIt) {
  toolsettings::SCheckContext context;
  context.now = kNow;
  const std::string billing = "Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing";
  const std::string level(reinterpret_cast<const char*>("\x19\0\0\0"), 4);
  EXPECT_EQ(
      toolsettings::CheckValue(billing, {"DefaultLogLevel", REG_DWORD, level}, context).size(), 0u);
  EXPECT_EQ(toolsettings::CheckValue(billing, {"DefaultLogLevel", REG_SZ, "25"}, context).size(),
            1u);
  EXPECT_EQ(
      toolsettings::CheckValue("Software\\Other", {"DefaultLogLevl", REG_SZ, "25"}, context).size(),
      0u);
  EXPECT_EQ(toolsettings::CheckKey("Software\\Vantrel\\Loggin\\Orvane", context).size(), 1u);
  EXPECT_EQ(toolsettings::CheckKey(billing + "\\netio", context).size(), 0u);
}

TEST(NearestNameTest, SuggestsOnlyLikelyMisspellings) {
  const std::vector<std::string> known = {"DefaultLogLevel", "OutputLoggerType", "OutputFilename",
                                          "ThreadID"};
  const struct {
    const char* typed;
    const char* suggested;
  } cases[] = {
      {"DefaultLogLevl", "DefaultLogLevel"},
      {"OutputLogerType", "OutputLoggerType"},
      {"outputfilenmae", "OutputFilename"},
      {"ThreadDI", "ThreadID"},
      {"ThreadId", ""},
      {"Colour", ""},
      {"Level", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(toolsettings::NearestName(c.typed, known), c.suggested) << c.typed;
}

}  // namespace
