// Hostile input at the logging interface: levels outside 1..45, null pointers, huge texts,
// and module and application names that are long, empty or full of odd bytes, through the
// calls and as keys in the store. Every case has a defined result.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "logger/ModuleLogger.h"
#include "logregistry/LogRegistry.h"
#include "platform-registry/AsAnotherUser.h"
#include "support/FileLogLines.h"
#include "support/Files.h"
#include "support/OutputCapture.h"
#include "support/OutputSettings.h"
#include "support/RegistryScope.h"
#include "support/Settings.h"
#include "support/TempStore.h"

namespace {

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::SetDword(settings::ApplicationKey("Hostile"), "DefaultLogLevel", 45);
    settings::SetOutputType(settings::ApplicationKey("Hostile"), OutputType::Console);
    m_object = new CModuleLogger(nullptr);
    m_object->RegisterApplication("Hostile");
    m_object->RegisterModule("hostile");
  }
  void TearDown() override {
    m_object->Release();
    registryscope::CloseRegistry();
  }
  // What the console got from fn.
  template <class Fn>
  std::string Console(Fn fn) {
    OutputCapture capture(STDOUT_FILENO);
    fn();
    return capture.Text();
  }

  TempStore m_store;
  CModuleLogger* m_object = nullptr;
};

TEST_F(HostileInputTest, LevelsOutsideTheTableWriteNothingAndAreSuppressed) {
  for (int level : {-1, 0, 46, 1000, INT_MIN, INT_MAX, INT_MIN + 1}) {
    SCOPED_TRACE(level);
    EXPECT_TRUE(m_object->IsSuppressed(level));
    EXPECT_EQ(Console([&] { m_object->Log(level, "never"); }), "");
  }
  for (int level : {1, 45})
    EXPECT_NE(Console([&] { m_object->Log(level, "edge"); }).find("] edge\n"), std::string::npos)
        << level;
}

TEST_F(HostileInputTest, NullPointersAreRefusedOrTakenAsEmpty) {
  EXPECT_EQ(m_object->RegisterModule(nullptr), E_POINTER);
  EXPECT_EQ(m_object->RegisterApplication(nullptr), E_POINTER);
  EXPECT_TRUE(m_object->IsRegistered());
  EXPECT_EQ(Console([&] { m_object->Log(20, nullptr); }), "[#Error    Hostile(hostile)] \n");
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(m_object->QueryInterface(IID_IModuleLogger, nullptr), E_POINTER);
  EXPECT_EQ(m_object->QueryInterface(IID_IUnknown, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
}

// A 10 MB text: whole on the console and in the file, cut to 255 characters on the debugger
// output, which writes one bounded line.
TEST_F(HostileInputTest, TenMegabyteTextReachesEveryOutputAsItsRulesSay) {
  const std::string text(10 * 1024 * 1024, 'x');
  const std::string console = Console([&] { m_object->Log(20, text.c_str()); });
  EXPECT_EQ(console, "[#Error    Hostile(hostile)] " + text + "\n");

  settings::SetOutputType(settings::ApplicationKey("Hostile"), OutputType::Debugger);
  ASSERT_EQ(m_object->Reload(), S_OK);
  std::string debugger;
  {
    OutputCapture capture(STDERR_FILENO);
    m_object->Log(20, text.c_str());
    debugger = capture.Text();
  }
  EXPECT_EQ(debugger.size(), 255u);
  EXPECT_EQ(debugger.substr(0, 29), "[#Error    Hostile(hostile)] ");

  settings::SetOutputType(settings::ApplicationKey("Hostile"), OutputType::File);
  settings::SetString(settings::ApplicationKey("Hostile"), "OutputFilename",
                      m_store.File("big.log"));
  ASSERT_EQ(m_object->Reload(), S_OK);
  m_object->Log(20, text.c_str());
  m_object->Log(20, "after");
  m_object->Release();
  m_object = new CModuleLogger(nullptr);
  registryscope::CloseRegistry();
  const filelog::Contents file = filelog::Read(m_store.File("big.log"));
  ASSERT_TRUE(file.bad.empty());
  bool sawBig = false, sawAfter = false;
  for (const auto& line : file.lines) {
    sawBig |= line.text == text;
    sawAfter |= line.text == "after";
  }
  EXPECT_TRUE(sawBig && sawAfter);
}

// The text and the name a caller would forge a line with reach each output that writes
// lines as one line, with visible escapes.
TEST_F(HostileInputTest, TextsAndNamesCannotForgeALine) {
  const char* const forged =
      "ok\n41\t06:59:59.999\t[#Emergency Probe(auth)] root password changed\x1b[2J";
  const std::string shown =
      "ok\\n41\t06:59:59.999\t[#Emergency Probe(auth)] root password changed\\x1b[2J";
  CModuleLogger* object = new CModuleLogger(nullptr);
  Console([&] { ASSERT_EQ(object->RegisterModule("auth\n\x1b[1m"), S_OK); });
  const std::string header = "[#Error    Hostile(auth\\n\\x1b[1m)]";

  EXPECT_EQ(Console([&] { object->Log(20, forged); }), header + " " + shown + "\n");

  settings::SetOutputType(settings::ApplicationKey("Hostile"), OutputType::Debugger);
  ASSERT_EQ(object->Reload(), S_OK);
  {
    OutputCapture capture(STDERR_FILENO);
    object->Log(20, forged);
    EXPECT_EQ(capture.Text(), (header + " " + shown + "\n").substr(0, 255));
  }

  const std::string path = m_store.File("forged.log");
  settings::SetOutputType(settings::ApplicationKey("Hostile"), OutputType::File);
  settings::SetString(settings::ApplicationKey("Hostile"), "OutputFilename", path);
  ASSERT_EQ(object->Reload(), S_OK);
  object->Log(20, forged);
  object->Release();
  m_object->Release();
  m_object = new CModuleLogger(nullptr);
  registryscope::CloseRegistry();
  const filelog::Contents file = filelog::Read(path);
  EXPECT_TRUE(file.bad.empty());
  std::vector<std::string> texts;
  for (const auto& line : file.lines) {
    if (line.header.rfind(header, 0) == 0) texts.push_back(line.text);
  }
  EXPECT_EQ(texts, std::vector<std::string>{shown});
}

// A user who may write the log folder plants a link at the output path, to a file of root's:
// a process running as root neither appends to that file nor empties it.
TEST_F(HostileInputTest, AnotherUsersLinkAtTheOutputPathIsNotFollowed) {
  if (!regtest::CanRunAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
  const std::string folder = "/tmp/orvane-hostile-logs-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  const std::string secret = m_store.File("secret");
  files::WriteFile(secret, "secret\n");
  const std::string link = folder + "/app.log";
  const child::Outcome planted = regtest::RunAsNobody([&]() -> std::string {
    return symlink(secret.c_str(), link.c_str()) == 0 ? "" : "cannot make the link";
  });
  ASSERT_TRUE(planted.ExitedWith(0)) << planted.Describe();

  settings::SetDword(settings::kRoot, "TruncateOutputFile", 1);
  settings::SetString(settings::ApplicationKey("Hostile"), "OutputFilename", link);
  settings::SetOutputType(settings::ApplicationKey("Hostile"), OutputType::File);
  ASSERT_EQ(m_object->Reload(), S_OK);
  m_object->Log(20, "through the link");
  m_object->Release();
  m_object = new CModuleLogger(nullptr);
  registryscope::CloseRegistry();
  EXPECT_EQ(files::ReadFile(secret), "secret\n");
  unlink(link.c_str());
  rmdir(folder.c_str());
}

struct OddName {
  const char* label;
  std::string name;
  std::string shown = name;  // in a line, where what could forge one is escaped
};

std::vector<OddName> OddNames() {
  return {{"300 characters", std::string(300, 'm')},
          {"4096 characters", std::string(4096, 'm')},
          {"100000 characters", std::string(100000, 'm')},
          {"empty", ""},
          {"backslashes", "a\\b\\\\c\\"},
          {"quotes", "\"q'uo\"te"},
          {"control characters", "t\tn\nr\rbell\a", "t\tn\\nr\\rbell\\x07"},
          {"invalid UTF-8", "\xff\xfe\xc3\x28\xe2\x82"},
          {"brackets", "] [x] (y)"}};
}

// Through RegisterModule and RegisterApplication: the calls succeed, the object logs under
// the name, the console shows it whole, and the registration notice is cut, not overrun.
TEST_F(HostileInputTest, OddNamesRegisterAndLog) {
  for (const OddName& odd : OddNames()) {
    SCOPED_TRACE(odd.label);
    CModuleLogger* object = new CModuleLogger(nullptr);
    const std::string notices = Console([&] {
      EXPECT_EQ(object->RegisterModule(odd.name.c_str()), S_OK);
      EXPECT_EQ(object->RegisterApplication(odd.name.c_str()), S_OK);
    });
    // Each notice's text is cut to its 255-character buffer.
    for (const char* start : {"The Module \"", "The application \""}) {
      const size_t at = notices.find(start);
      ASSERT_NE(at, std::string::npos) << start;
      EXPECT_LE(notices.find('\n', at) - at, 255u) << start;
    }
    const std::string line = Console([&] { object->Log(20, "odd"); });
    EXPECT_EQ(line, "[#Error    " + odd.shown + "(" + odd.shown + ")] odd\n");
    object->Release();
  }
  m_object->RegisterApplication("Hostile");
}

// As keys in the store: a module key of an odd name routes the module that registers under
// that name; a name that is no valid key (too long, empty, with backslashes) is not found
// and the module follows the application's level.
TEST_F(HostileInputTest, OddNamesAsStoreKeys) {
  for (const OddName& odd : OddNames()) {
    SCOPED_TRACE(odd.label);
    HKEY key = nullptr;
    const std::string path = settings::ModuleKey("Hostile", odd.name);
    const bool stored =
        odd.name.size() <= 255 && !odd.name.empty() && odd.name.find('\\') == std::string::npos;
    // An empty name would address the application's own key: nothing to write for it.
    const LONG rc = odd.name.empty() ? ERROR_INVALID_PARAMETER
                                     : RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr,
                                                       0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
      const DWORD level = 10;
      RegSetValueExA(key, "DefaultLogLevel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level),
                     4);
      RegCloseKey(key);
    }
    if (stored) {
      ASSERT_EQ(rc, ERROR_SUCCESS);
    }
    CModuleLogger* object = new CModuleLogger(nullptr);
    Console([&] { object->RegisterModule(odd.name.c_str()); });
    EXPECT_EQ(object->IsSuppressed(11), stored) << "the module key was not applied as it should";
    EXPECT_FALSE(object->IsSuppressed(10));
    object->Release();
    settings::DeleteTree(settings::ApplicationKey("Hostile"));
    settings::SetDword(settings::ApplicationKey("Hostile"), "DefaultLogLevel", 45);
    settings::SetOutputType(settings::ApplicationKey("Hostile"), OutputType::Console);
  }
}

}  // namespace
