// The C++ helper of ModuleLogger.hpp over the real server, in this process, and a client of
// it that the header must leave alone.
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <orvane/orvane.h>
#include <orvane/platform/com.h>
#include <orvane/ModuleLogger.hpp>

#include "ProcessRunner.h"
#include "RegisteredStore.h"
#include "support/InprocServer.h"
#include "support/Journald.h"
#include "support/OutputCapture.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"

namespace {

// Counts how often it is formatted.
struct Counted {
  int* formatted;
};
std::ostream& operator<<(std::ostream& out, const Counted& counted) {
  ++*counted.formatted;
  return out << "counted";
}

// Billing's module netio at level 35, to the console.
class ClientHeaderTest : public ::testing::Test {
 protected:
  ClientHeaderTest() {
    settings::SetOutputType(settings::kRoot, OutputType::Console);
    settings::SetDword(settings::ModuleKey("Billing", "netio"), "DefaultLogLevel", 35);
  }
  // A fresh component for the next case: its settings and application name go with it.
  ~ClientHeaderTest() override { CoFreeUnusedLibraries(); }

  RegisteredStore m_store;
  orvane::ComInitializer m_com;
};

TEST_F(ClientHeaderTest, LogsThroughTheComponentAndFormatsOnlyWhatIsWritten) {
  ASSERT_TRUE(m_com.ok());
  OutputCapture console(1);
  int formatted = 0;
  {
    orvane::ModuleLogger log("netio", "Billing");
    ASSERT_TRUE(log.ok()) << std::hex << log.status();
    EXPECT_FALSE(log.IsSuppressed(35));
    EXPECT_TRUE(log.IsSuppressed(36));
    log.Log(20, "connection refused");
    log.Logf(35, "%d invoices sent to %s", 3, "ACME");
    log.Stream(30) << "retry in " << 250 << " ms";
    log.Logf(40, "%s", "suppressed printf");
    log.Stream(40) << Counted{&formatted} << "suppressed stream";
    log.Stream(35) << Counted{&formatted};
  }
  EXPECT_EQ(formatted, 1) << "a suppressed Stream formatted its values";
  const std::string text = console.Text();
  const std::string expected =
      "[#Error    Billing(netio)] connection refused\n"
      "[#Info     Billing(netio)] 3 invoices sent to ACME\n"
      "[#Notice   Billing(netio)] retry in 250 ms\n"
      "[#Info     Billing(netio)] counted\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_EQ(text.find("suppressed"), std::string::npos) << text;
}

// Every name of the header logs at its level, in each of the three calls.
TEST_F(ClientHeaderTest, TheNamedLevelsLogAtTheirLevels) {
  settings::SetDword(settings::ModuleKey("Billing", "netio"), "DefaultLogLevel", 45);
  OutputCapture console(1);
  using orvane::Level;
  const struct {
    Level level;
    const char* name;
  } cases[] = {
      {Level::Emergency, "#Emergency"}, {Level::Alert, "#Alert"},
      {Level::Critical, "#Critical"},   {Level::Error, "#Error"},
      {Level::Warning, "#Warning"},     {Level::Notice, "#Notice"},
      {Level::Info, "#Info"},           {Level::Debug_1, "#Debug_1"},
      {Level::Debug_2, "#Debug_2"},     {Level::Debug_3, "#Debug_3"},
  };
  {
    orvane::ModuleLogger log("netio", "Billing");
    ASSERT_TRUE(log.ok());
    for (const auto& c : cases) {
      log.Log(c.level, "log");
      log.Logf(c.level, "%s", "logf");
      log.Stream(c.level) << "stream";
      EXPECT_FALSE(log.IsSuppressed(c.level));
    }
    log.Log(43, "a number still works");
  }
  const std::string text = console.Text();
  for (const auto& c : cases)
    for (const char* call : {"log", "logf", "stream"}) {
      char line[64];
      std::snprintf(line, sizeof line, "[%-9s Billing(netio)] %s\n", c.name, call);
      EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
  EXPECT_NE(text.find("[#Level_43 Billing(netio)] a number still works\n"), std::string::npos);
}

// The system log learns where each line was logged: the file, line and function of the
// call, with no macro at the call; and the thread that logged it.
TEST_F(ClientHeaderTest, EachCallGivesTheSystemLogItsPlaceAndThread) {
  if (geteuid() != 0) GTEST_SKIP() << "a journal namespace needs root";
  CJournald journald;
  ASSERT_TRUE(journald.Start()) << journald.Error();
  settings::SetString("Software\\Vantrel\\Logging\\EventService", "Format", "journal");
  settings::SetString("Software\\Vantrel\\Logging\\EventService", "SocketPath",
                      journald.SocketPath());
  settings::SetOutputType(settings::kRoot, OutputType::EventService);
  int lines[3] = {};
  DWORD threadId = 0;
  {
    orvane::ModuleLogger log("netio", "Billing");
    ASSERT_TRUE(log.ok());
    std::thread([&] {
      threadId = GetCurrentThreadId();
      lines[0] = __LINE__ + 1;
      log.Log(orvane::Level::Error, "gateway unreachable");
    }).join();
    lines[1] = __LINE__ + 1;
    log.Logf(30, "%d retries", 3);
    lines[2] = __LINE__ + 1;
    log.Stream(orvane::Level::Info) << "connected";
  }
  // The module's notice of its registration comes first, from Orvane, with no place.
  const std::vector<JournalEntry> all =
      journald.WaitForEntries(4, {"ORVANE_MODULE=netio", "_PID=" + std::to_string(getpid())});
  std::vector<JournalEntry> entries;
  for (const JournalEntry& entry : all)
    if (entry.count("CODE_LINE") != 0) entries.push_back(entry);
  ASSERT_EQ(entries.size(), 3u);
  const struct {
    const char* text;
    const char* priority;
  } expected[] = {{"gateway unreachable", "3"}, {"3 retries", "5"}, {"connected", "6"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(entries[i].at("MESSAGE"), expected[i].text);
    EXPECT_EQ(entries[i].at("PRIORITY"), expected[i].priority);
    EXPECT_EQ(entries[i].at("CODE_LINE"), std::to_string(lines[i]));
    const std::string file = entries[i].at("CODE_FILE");
    EXPECT_EQ(file.substr(file.rfind('/') + 1), "ClientHeaderTest.cpp");
    EXPECT_EQ(entries[i].at("TID"), std::to_string(i == 0 ? threadId : GetCurrentThreadId()));
  }
  EXPECT_EQ(entries[0].at("CODE_FUNC"), "operator()");
  EXPECT_EQ(entries[1].at("CODE_FUNC"), "TestBody");
  EXPECT_EQ(entries[2].at("CODE_FUNC"), "TestBody");
}

// The helper tests levels against its module's word and asks the object nothing; its answers
// must still be the object's, for every level and after every change of the settings.
TEST_F(ClientHeaderTest, TheInlineCheckAnswersAsTheObjectDoes) {
  orvane::ModuleLogger log("netio", "Billing");
  ASSERT_TRUE(log.ok());
  OutputCapture console(1);
  for (DWORD level : {35u, 0u, 45u, 7u}) {
    settings::SetDword(settings::ModuleKey("Billing", "netio"), "DefaultLogLevel", level);
    ASSERT_EQ(log.Reload(), S_OK);
    for (int at = -1; at <= 46; ++at)
      EXPECT_EQ(log.IsSuppressed(at), log.get()->IsSuppressed(at))
          << "module level " << level << ", level " << at;
  }
  settings::SetOutputType(settings::kRoot, OutputType::None);
  ASSERT_EQ(log.Reload(), S_OK);
  for (int at = -1; at <= 46; ++at) EXPECT_TRUE(log.IsSuppressed(at)) << at;
}

// The helper makes its object when first used: one made before Orvane was registered works
// once it is.
TEST(ClientHeaderFirstUse, AHelperMadeBeforeRegistrationWorksOnceRegistered) {
  orvane::ComInitializer com;
  std::optional<orvane::ModuleLogger> log;
  std::optional<RegisteredStore> store;
  {
    TempStore unregistered;
    log.emplace("netio", "Billing");
  }
  store.emplace();
  settings::SetOutputType(settings::kRoot, OutputType::Console);
  settings::SetDword(settings::ApplicationKey("Billing"), "DefaultLogLevel", 35);
  OutputCapture console(1);
  log->Log(20, "first use");
  EXPECT_TRUE(log->ok()) << std::hex << log->status();
  log.reset();
  EXPECT_NE(console.Text().find("[#Error    Billing(netio)] first use\n"), std::string::npos)
      << console.Text();
  CoFreeUnusedLibraries();
}

// A thread without COM: the helper initialises it for the creation and gives it back.
TEST(ClientHeaderFirstUse, OnAThreadWithoutComTheHelperBringsAndBalancesIt) {
  RegisteredStore store;
  settings::SetOutputType(settings::kRoot, OutputType::Console);
  settings::SetDword(settings::ApplicationKey("Billing"), "DefaultLogLevel", 35);
  OutputCapture console(1);
  std::thread([] {
    orvane::ModuleLogger log("netio", "Billing");
    log.Log(20, "without COM");
    EXPECT_TRUE(log.ok()) << std::hex << log.status();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK)
        << "the helper left COM initialised";
    CoUninitialize();
  }).join();
  EXPECT_NE(console.Text().find("Billing(netio)] without COM\n"), std::string::npos)
      << console.Text();
  CoFreeUnusedLibraries();
}

// The header's macros, by the compiler's own account, less those of the standard headers it
// includes: none may be left.
std::set<std::string> MacrosOf(const std::string& source) {
  ProcessRunner runner;
  runner.SetEnv("CXX", ORVANE_TEST_CXX);
  runner.SetEnv("INCLUDES", "-I" + SourcePath("include") + " -I" + SourcePath("platform/include"));
  const ProcessResult result =
      runner.Run({"bash", "-c", "\"$CXX\" -std=c++17 $INCLUDES -dM -E -x c++ -"}, source);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::set<std::string> names;
  std::istringstream lines(result.out);
  const std::regex define("#define ([A-Za-z_0-9]+)");
  std::smatch match;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, match, define)) names.insert(match[1]);
  return names;
}

std::string StandardIncludesOf(const std::vector<std::string>& headers) {
  std::string includes;
  // The standard library's own, without a suffix: a system header of Windows (<unknwn.h>) is
  // included only there.
  const std::regex include("#include <([a-z_]+)>");
  for (const std::string& header : headers) {
    std::ifstream in(SourcePath(header));
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (std::regex_search(line, match, include) && match[1].str().rfind("orvane/", 0) != 0)
        includes += "#include <" + match[1].str() + ">\n";
    }
  }
  return includes;
}

TEST(ClientHeaderIsClean, ItDefinesNoMacro) {
  const std::string standard =
      StandardIncludesOf({"include/orvane/ModuleLogger.hpp", "include/orvane/LoggerInterfaces.h",
                          "platform/include/orvane/platform/ComBase.h"});
  ASSERT_NE(standard.find("#include <atomic>"), std::string::npos) << standard;
  const std::set<std::string> baseline = MacrosOf(standard);
  const std::set<std::string> withHeader =
      MacrosOf(standard + "#include <orvane/ModuleLogger.hpp>\n");
  std::vector<std::string> added;
  for (const std::string& name : withHeader)
    if (baseline.count(name) == 0) added.push_back(name);
  EXPECT_TRUE(added.empty()) << ::testing::PrintToString(added);
  // The check itself sees the platform's macros where they are asked for.
  EXPECT_EQ(MacrosOf(standard + "#include <orvane/orvane.h>\n").count("S_OK"), 1u);
}

// Global names of the client's own, and a logger at namespace scope used before main, in
// main and on a thread, with no COM set up by the program.
TEST(ClientHeaderIsClean, AClientWithNamesOfItsOwnAndANamespaceScopeLoggerRuns) {
  RegisteredStore store;
  settings::SetOutputType(settings::kRoot, OutputType::Console);
  settings::SetDword(settings::ApplicationKey("Billing"), "DefaultLogLevel", 35);
  const ProcessResult result = ProcessRunner().Run({BuildPath("tests/orvane-clean-client")});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  for (const char* text : {"] before main\n", "] from main: 1\n", "] from a thread\n"})
    EXPECT_NE(result.out.find(std::string("[#Error    Billing(netio)") + text), std::string::npos)
        << result.out;
}

TEST_F(ClientHeaderTest, LogfWritesALongLineWhole) {
  OutputCapture console(1);
  const std::string longText(5000, 'x');
  {
    orvane::ModuleLogger log("netio", "Billing");
    ASSERT_TRUE(log.ok());
    log.Logf(20, "<%s>", longText.c_str());
  }
  EXPECT_NE(console.Text().find("] <" + longText + ">\n"), std::string::npos);
}

TEST_F(ClientHeaderTest, AMovedHelperOwnsTheLoggerAndTheOldOneIsInert) {
  const std::string server = BuildPath("lib/liborvane.so");
  OutputCapture console(1);
  {
    orvane::ModuleLogger first("netio", "Billing");
    orvane::ModuleLogger second(std::move(first));
    EXPECT_FALSE(first.ok());
    EXPECT_EQ(first.status(), E_UNEXPECTED);
    EXPECT_TRUE(first.IsSuppressed(20));
    first.Log(20, "from the moved-from helper");
    ASSERT_TRUE(second.ok());
    second.Log(20, "from the new owner");
    orvane::ModuleLogger third("payments");
    third = std::move(second);  // releases payments' logger, takes netio's
    third.Log(20, "after assignment");
    EXPECT_EQ(inproc::CanUnloadNow(server), S_FALSE);
  }
  // Every helper released its object, the replaced one included.
  EXPECT_EQ(inproc::CanUnloadNow(server), S_OK);
  const std::string text = console.Text();
  EXPECT_EQ(text.find("moved-from"), std::string::npos) << text;
  EXPECT_NE(text.find("Billing(netio)] from the new owner\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Billing(netio)] after assignment\n"), std::string::npos) << text;
}

TEST_F(ClientHeaderTest, ANullModuleNameFailsWithoutThrowing) {
  orvane::ModuleLogger log(nullptr);
  EXPECT_FALSE(log.ok());
  EXPECT_EQ(log.status(), E_POINTER);
  EXPECT_EQ(log.get(), nullptr);
}

// Each case: a failure the helper must report through status(), and then do nothing.
void ExpectInert(const orvane::ModuleLogger& log, HRESULT expected) {
  EXPECT_FALSE(log.ok());
  EXPECT_EQ(log.status(), expected);
  EXPECT_TRUE(log.IsSuppressed(1));
  EXPECT_EQ(log.Reload(), E_UNEXPECTED);
  log.Log(1, "nothing");
  log.Logf(1, "%s", "nothing");
  log.Stream(1) << "nothing";
}

TEST(ClientHeaderFailures, WhenOrvaneIsNotRegistered) {
  TempStore store;
  orvane::ComInitializer com;
  ExpectInert(orvane::ModuleLogger("netio"), REGDB_E_CLASSNOTREG);
}

TEST(ClientHeaderFailures, ComInitializerKeepsAThreadsOtherModel) {
  std::thread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    {
      orvane::ComInitializer com;  // multithreaded asked, apartment in force
      EXPECT_FALSE(com.ok());
      EXPECT_EQ(com.status(), RPC_E_CHANGED_MODE);
    }
    // The refused initializer took no count, so it gave none back: one more nested
    // initialisation still answers S_FALSE.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
  }).join();
}

}  // namespace
