// ORVANE_LEVEL and ORVANE_OUTPUT: what each text means, and a registry made in a process
// that has them, laying them over every load of the store.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <orvane/platform/ProcessStatus.h>

#include <utility>
#include <vector>

#include "RegistryFixture.h"
#include "logger/ModuleLogger.h"
#include "logregistry/EnvironmentOverride.h"
#include "logregistry/StatusRecord.h"
#include "product/ProcessRunner.h"

namespace {

using Levels = std::vector<std::pair<std::string, int>>;

TEST(EnvironmentOverrideText, LevelsForEveryModuleAndForSome) {
  const struct {
    const char* text;
    int all;        // for a module named nowhere else; -1: the store's
    Levels levels;  // module -> level under the override
  } cases[] = {
      {"debug", 40, {{"netio", 40}}},
      {"35", 35, {{"netio", 35}}},
      {"#DEBUG_3", 42, {{"netio", 42}}},
      {"err", 20, {}},
      {"Level_7", 7, {}},
      {"off", 0, {{"netio", 0}}},
      {"netio=Debug_3", -1, {{"netio", 42}, {"payments", -1}, {"NETIO", -1}}},
      {" Info , netio = 42 ,payments=err,", 35, {{"netio", 42}, {"payments", 20}, {"x", 35}}},
      {"netio=30,netio=40", -1, {{"netio", 40}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CEnvironmentOverride override(c.text, nullptr);
    EXPECT_TRUE(override.OverridesLevels());
    EXPECT_FALSE(override.OverridesOutput());
    EXPECT_EQ(override.Problem(), "");
    EXPECT_EQ(override.AllModulesLevel(), c.all);
    for (const auto& [module, level] : c.levels)
      EXPECT_EQ(override.LevelOf(module), level) << module;
  }
}

// A text that cannot be read whole does nothing at all, and says why; an empty one is no
// override.
TEST(EnvironmentOverrideText, AnythingElseIsIgnoredWholeWithItsReason) {
  for (const char* text : {"verbose", "46", "-1", "netio=", "=35", "netio=loud,Info",
                           "Info,payments=99", ",", "netio:35"}) {
    SCOPED_TRACE(text);
    const CEnvironmentOverride override(text, nullptr);
    EXPECT_FALSE(override.OverridesLevels());
    EXPECT_FALSE(override.InForce());
    EXPECT_EQ(override.AllModulesLevel(), -1);
    EXPECT_EQ(override.LevelOf("netio"), -1);
    EXPECT_EQ(
        override.Problem().rfind(std::string("ORVANE_LEVEL=\"") + text + "\" is ignored: ", 0), 0u)
        << override.Problem();
  }
  for (const char* empty : {"", "  "}) {
    const CEnvironmentOverride override(empty, empty);
    EXPECT_FALSE(override.InForce());
    EXPECT_EQ(override.Problem(), "");
  }
}

TEST(EnvironmentOverrideText, Outputs) {
  OutputSettings stored;
  stored.type = OutputType::File;
  stored.filename = "/var/log/billing.log";
  stored.truncate = true;
  const struct {
    const char* text;
    OutputType type;
    const char* filename;
  } cases[] = {
      {"console", OutputType::Console, "/var/log/billing.log"},
      {"stdout", OutputType::Console, "/var/log/billing.log"},
      {"stderr", OutputType::Debugger, "/var/log/billing.log"},
      {"syslog", OutputType::EventService, "/var/log/billing.log"},
      {"none", OutputType::None, "/var/log/billing.log"},
      {"file:run.log", OutputType::File, "run.log"},
      {"file:/tmp/with space:colon", OutputType::File, "/tmp/with space:colon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CEnvironmentOverride override(nullptr, c.text);
    ASSERT_TRUE(override.OverridesOutput());
    const OutputSettings output = override.Output(stored);
    EXPECT_EQ(output.type, c.type);
    EXPECT_EQ(output.filename, c.filename);
    EXPECT_TRUE(output.truncate);  // the store's, as every other setting
  }
  for (const char* text : {"file:", "files:x", "Console", "stdout2", "2"}) {
    SCOPED_TRACE(text);
    const CEnvironmentOverride override(nullptr, text);
    EXPECT_FALSE(override.OverridesOutput());
    EXPECT_EQ(override.Output(stored).type, OutputType::File);
    EXPECT_NE(override.Problem().find("ORVANE_OUTPUT=\""), std::string::npos);
  }
}

// Set for the registry the test makes; the registry reads them when it is made.
class EnvironmentOverrideTest : public RegistryTest {
 protected:
  void TearDown() override {
    RegistryTest::TearDown();
    unsetenv("ORVANE_LEVEL");
    unsetenv("ORVANE_OUTPUT");
  }
  static void Set(const char* level, const char* output) {
    if (level != nullptr) setenv("ORVANE_LEVEL", level, 1);
    if (output != nullptr) setenv("ORVANE_OUTPUT", output, 1);
  }
  // The highest level each module writes now.
  int LevelOf(CModuleLogger& object) const { return object.LevelWord()->load(); }

  static SProcessStatus Published() { return PublishedStatusOfThisProcess(); }
};

// The store's levels and output, with the environment's laid over them at every load: a
// later change of the store reaches what the override leaves to the store, and nothing else.
TEST_F(EnvironmentOverrideTest, TheEnvironmentComesBeforeTheStoreAtEveryLoad) {
  UseConsole();
  SetApp("Billing", "DefaultLogLevel", 20);
  SetModuleLevel("Billing", "netio", 25);
  SetModuleLevel("Billing", "payments", 10);
  Set("Info,netio=Debug_3", "stderr");
  CModuleLogger* netio = new CModuleLogger(nullptr);
  CModuleLogger* payments = new CModuleLogger(nullptr);
  CModuleLogger* cart = new CModuleLogger(nullptr);
  OutputCapture err(STDERR_FILENO);
  OutputCapture out(STDOUT_FILENO);
  netio->RegisterApplication("Billing");
  netio->RegisterModule("netio");
  payments->RegisterModule("payments");
  cart->RegisterModule("cart");
  EXPECT_EQ(LevelOf(*netio), 42);
  EXPECT_EQ(LevelOf(*payments), 35);
  EXPECT_EQ(LevelOf(*cart), 35);
  netio->Log(42, "to standard error");

  // The operator changes the store: the output and the levels the override names stay.
  SetRootOutput(OutputType::File);
  SetModuleLevel("Billing", "netio", 5);
  ASSERT_EQ(netio->Reload(), S_OK);
  EXPECT_EQ(LevelOf(*netio), 42);
  EXPECT_EQ(Registry().CurrentLogger(), Registry().LoggerOfType(OutputType::Debugger));
  netio->Log(40, "still to standard error");

  const SProcessStatus status = Published();
  EXPECT_EQ(status.output, OutputType::Debugger);
  EXPECT_EQ(status.configured, OutputType::File);
  EXPECT_EQ(status.levelOverride, "Info,netio=Debug_3");
  EXPECT_EQ(status.outputOverride, "stderr");
  EXPECT_EQ(status.overrideProblem, "");
  for (CModuleLogger* object : {netio, payments, cart}) object->Release();

  const std::string written = err.Text();
  EXPECT_NE(written.find("[#Notice   Billing(Orvane)] The environment overrides the store for "
                         "this process: ORVANE_LEVEL=Info,netio=Debug_3 ORVANE_OUTPUT=stderr\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("[#Debug_3  Billing(netio)] to standard error\n"), std::string::npos)
      << written;
  EXPECT_NE(written.find("[#Debug_1  Billing(netio)] still to standard error\n"), std::string::npos)
      << written;
  EXPECT_EQ(out.Text().find("to standard"), std::string::npos) << out.Text();
}

// A developer's machine: Orvane registered, and no settings at all. The override alone
// chooses, and a program the store would silence is heard.
TEST_F(EnvironmentOverrideTest, WorksWithoutSettingsAndOverAnApplicationsSilence) {
  for (bool settingsThere : {false, true}) {
    SCOPED_TRACE(settingsThere ? "an unknown application, silenced" : "no settings");
    if (settingsThere) {
      UseConsole();
      SetRoot("SuppressUnknownApplications", 1);
    }
    const std::string file = m_store->File(settingsThere ? "silenced.log" : "bare.log");
    Set("42", ("file:" + file).c_str());
    CModuleLogger* object = new CModuleLogger(nullptr);
    object->RegisterApplication("Unknown");
    object->RegisterModule("netio");
    EXPECT_EQ(LevelOf(*object), 42);
    object->Log(41, "heard");
    object->Release();
    CloseRegistry();
    EXPECT_NE(files::ReadFile(file).find("Unknown(netio)]     heard\n"), std::string::npos)
        << files::ReadFile(file);
  }
}

// A variable that cannot be read is ignored whole: the store rules, and the process says so
// once, in its output and in its status.
TEST_F(EnvironmentOverrideTest, AnIgnoredVariableIsSaidOnceAndChangesNothing) {
  UseConsole();
  SetApp("Billing", "DefaultLogLevel", 20);
  Set("netio=loud", "stderr");
  OutputCapture err(STDERR_FILENO);
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterApplication("Billing");
  object->RegisterModule("netio");
  ASSERT_EQ(object->Reload(), S_OK);
  EXPECT_EQ(LevelOf(*object), 20);
  const SProcessStatus status = Published();
  EXPECT_EQ(status.levelOverride, "");
  EXPECT_EQ(status.outputOverride, "stderr");
  EXPECT_EQ(status.overrideProblem.rfind("ORVANE_LEVEL=\"netio=loud\" is ignored: ", 0), 0u)
      << status.overrideProblem;
  object->Release();
  const std::string written = err.Text();
  const std::string notice = "ORVANE_OUTPUT=stderr; ORVANE_LEVEL=\"netio=loud\" is ignored: ";
  EXPECT_NE(written.find(notice), std::string::npos) << written;
  EXPECT_EQ(written.find(notice), written.rfind(notice)) << "said more than once:\n" << written;
}

// A setuid program's environment is its caller's: it sees neither variable. The probe
// prints what it reads, run as it is and then as a setuid program of another user.
TEST(EnvironmentOverrideSetuid, ASetuidProgramIgnoresTheEnvironment) {
  if (geteuid() != 0) GTEST_SKIP() << "making a setuid program of another user needs root";
  TempStore folder;
  ProcessRunner runner;
  runner.SetEnv("PROBE", BuildPath("tests/orvane-override-probe"));
  runner.SetEnv("SETUID", folder.File("probe"));
  runner.SetEnv("ORVANE_LEVEL", "debug");
  runner.SetEnv("ORVANE_OUTPUT", "file:/etc/owned-by-the-caller");
  const ProcessResult result = runner.Shell(R"sh(
    "$PROBE"
    cp "$PROBE" "$SETUID"
    chmod 0755 "$(dirname "$SETUID")"
    chown nobody "$SETUID"
    chmod 4755 "$SETUID"
    "$SETUID"
  )sh");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "level=debug output=file:/etc/owned-by-the-caller in-force=1\n"
            "level= output= in-force=0\n");
}

}  // namespace
