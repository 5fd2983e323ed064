// The model of a load: for a new process of Billing, the output and levels in force and
// the key and value each comes from.
#include <gtest/gtest.h>

#include "FileTree.h"
#include "LoadModel.h"

namespace {

using settingstest::FileTree;
using settingstest::kApps;
using settingstest::kBilling;
using settingstest::kNetio;
using settingstest::kRoot;

constexpr long long kNow = 1700000000;
const std::string kRootKey = "HKLM\\Software\\Vantrel\\Logging\\Orvane";
const std::string kBillingKey = kRootKey + "\\Applications Settings\\Billing";

toolsettings::SLoadModel Model(const std::string& body) {
  return toolsettings::ModelLoad(*FileTree(body), "Billing", kNow);
}

TEST(LoadModelTest, TakesEachSettingFromTheKeyTheLoadReadsItAt) {
  const struct {
    const char* what;
    std::string body;
    long type;             // -1: not read
    const char* typeFrom;  // the key, or "" for the default
    int netioLevel;
    const char* levelFrom;
  } cases[] = {
      {"nothing", "", -1, "", 35, ""},
      {"root only", std::string(kRoot) + "\"OutputLoggerType\"=dword:1\n", 1, "Orvane", 35, ""},
      {"the application's type wins",
       std::string(kRoot) + "\"OutputLoggerType\"=dword:1\n" + kApps + kBilling +
           "\"OutputLoggerType\"=dword:4\n",
       4, "Billing", 35, ""},
      {"5 keeps the root's",
       std::string(kRoot) + "\"OutputLoggerType\"=dword:4\n" + kApps + kBilling +
           "\"OutputLoggerType\"=dword:5\n",
       4, "Orvane", 35, ""},
      {"a level as text counts as absent",
       std::string(kRoot) + kApps + kBilling + "\"DefaultLogLevel\"=\"10\"\n", -1, "", 35, ""},
      {"above 45 is 45",
       std::string(kRoot) + kApps + kBilling + "\"DefaultLogLevel\"=dword:ffffffff\n", -1, "", 45,
       "Billing"},
      {"module key",
       std::string(kRoot) + kApps + kBilling + "\"DefaultLogLevel\"=dword:a\n" + kNetio +
           "\"DefaultLogLevel\"=dword:2a\n",
       -1, "", 42, "netio"},
      {"module key without a level",
       std::string(kRoot) + kApps + kBilling + "\"DefaultLogLevel\"=dword:a\n" + kNetio, -1, "", 10,
       "Billing"},
      {"module key in other letter case",
       std::string(kRoot) + kApps + kBilling + "\"DefaultLogLevel\"=dword:a\n" +
           "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications "
           "Settings\\Billing\\NETIO]\n"
           "\"DefaultLogLevel\"=dword:2a\n",
       -1, "", 10, "Billing"},
      {"no application key: module keys unread",
       std::string(kRoot) + kApps +
           "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications "
           "Settings\\Other\\netio]\n"
           "\"DefaultLogLevel\"=dword:2a\n",
       -1, "", 35, ""},
      {"temporary level of the application, over the module's",
       std::string(kRoot) + kApps + kBilling +
           "\"TemporaryLogLevel\"=dword:28\n\"TemporaryLogLevelUntil\"=dword:7fffffff\n" + kNetio +
           "\"DefaultLogLevel\"=dword:5\n",
       -1, "", 40, "Billing"},
      {"temporary level of the module, over the application's",
       std::string(kRoot) + kApps + kBilling +
           "\"TemporaryLogLevel\"=dword:28\n\"TemporaryLogLevelUntil\"=dword:7fffffff\n" + kNetio +
           "\"TemporaryLogLevel\"=dword:2b\n\"TemporaryLogLevelUntil\"=dword:7fffffff\n",
       -1, "", 43, "netio"},
      {"an expired temporary level",
       std::string(kRoot) + kApps + kBilling + "\"DefaultLogLevel\"=dword:a\n" + kNetio +
           "\"TemporaryLogLevel\"=dword:2b\n\"TemporaryLogLevelUntil\"=dword:6553f100\n",
       -1, "", 10, "Billing"},
  };
  for (const auto& c : cases) {
    const toolsettings::SLoadModel model = Model(c.body);
    EXPECT_EQ(static_cast<long>(model.outputType.value), c.type) << c.what;
    const std::string typeFrom = model.outputType.source.key;
    EXPECT_EQ(typeFrom.substr(typeFrom.rfind('\\') + 1), c.typeFrom) << c.what;
    const toolsettings::SSetting<int> level = model.LevelOf("netio");
    EXPECT_EQ(level.value, c.netioLevel) << c.what;
    const std::string levelFrom = level.source.key;
    EXPECT_EQ(levelFrom.substr(levelFrom.rfind('\\') + 1), c.levelFrom) << c.what;
  }
}

TEST(LoadModelTest, FileNameOfTheApplicationOverTheRoot) {
  const std::string root = std::string(kRoot) + "\"OutputFilename\"=\"/a.log\"\n" + kApps;
  EXPECT_EQ(Model(root).outputFile.value, "/a.log");
  EXPECT_EQ(Model(root + kBilling).outputFile.value, "/a.log");
  const toolsettings::SLoadModel own = Model(root + kBilling + "\"OutputFilename\"=\"/b.log\"\n");
  EXPECT_EQ(own.outputFile.value, "/b.log");
  EXPECT_EQ(own.outputFile.source.key, kBillingKey);
}

TEST(LoadModelTest, FindsTheApplicationKeyWithoutLetterCase) {
  const toolsettings::SLoadModel model = toolsettings::ModelLoad(
      *FileTree(std::string(kRoot) + kApps + kBilling + "\"DefaultLogLevel\"=dword:a\n"), "BILLING",
      kNow);
  EXPECT_TRUE(model.applicationExists);
  EXPECT_EQ(model.applicationLevel.value, 10);
}

}  // namespace
