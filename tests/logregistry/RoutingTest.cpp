// The registry's routing: tables per module, the notices, and lines reaching the output.
#include <climits>

#include "RegistryFixture.h"
#include "logger/ModuleLogger.h"
#include "sinks/ConsoleLogger.h"

namespace {

// Owns one object for a scope: Release() in the destructor pairs with the new in the constructor,
// and calls go through the interface the object hands out.
struct Client {
  Client() : object(new CModuleLogger(nullptr)) {}
  ~Client() { object->Release(); }
  IModuleLogger* operator->() { return object->Interface(); }
  CModuleLogger* object;
};

class RoutingTest : public RegistryTest {};

TEST_F(RoutingTest, NewRegistryWithoutEventServiceRoutesEverythingToTheNullLogger) {
  CLogRegistry& registry = Registry();
  EXPECT_EQ(registry.LoggerOfType(OutputType::EventService), nullptr);
  EXPECT_EQ(registry.CurrentLogger(), registry.LoggerOfType(OutputType::None));
  // Levels 1 to 45 index the table directly, which takes 46 entries; entry 0 belongs to no level
  // and stays null.
  const LevelTable& table = registry.DefaultTable();
  ASSERT_EQ(table.size(), 46u);
  EXPECT_EQ(table[0].load(), nullptr);
  for (int level = 1; level <= 45; ++level)
    EXPECT_EQ(table[level].load(), registry.LoggerOfType(OutputType::None));
}

TEST_F(RoutingTest, ModuleDetachDeletesTheRegistryExactlyOnce) {
  CLogRegistry* first = &Registry();
  EXPECT_EQ(&Registry(), first);
  EXPECT_STREQ(first->name(), "CLogRegistry");
  EXPECT_EQ(CLogRegistry::LiveCount(), 1);
  CloseRegistry();
  EXPECT_EQ(CLogRegistry::LiveCount(), 0);
  CloseRegistry();
  CLogRegistrySingleton::close();
  EXPECT_EQ(CLogRegistry::LiveCount(), 0) << "closing again finds nothing to delete";
  Registry();
  EXPECT_EQ(CLogRegistry::LiveCount(), 1) << "an access after close starts a new cycle";
}

TEST_F(RoutingTest, ModulesShareATablePerExactName) {
  Client a, b, c;
  a->RegisterModule("netio");
  b->RegisterModule("netio");
  c->RegisterModule("NetIO");
  EXPECT_TRUE(a->IsRegistered());
  // Same name, same table: a change of routing reaches both objects at once.
  UseConsole();
  SetApp("Billing", "DefaultLogLevel", 35);
  // netio has its own level 10, while NetIO has no key and follows the application's 35.
  // Registering the application brings both into force, so the checks need no Reload().
  SetModuleLevel("Billing", "netio", 10);
  a->RegisterApplication("Billing");
  EXPECT_FALSE(a->IsSuppressed(10));
  EXPECT_TRUE(a->IsSuppressed(11));
  EXPECT_TRUE(b->IsSuppressed(11));
  EXPECT_FALSE(c->IsSuppressed(35)) << "a name in other letter case is another module";
}

TEST_F(RoutingTest, SpineWritesByteExactConsoleLinesAndNotices) {
  UseConsole();
  SetApp("Billing", "DefaultLogLevel", 35);
  OutputCapture out(STDOUT_FILENO);
  Client client;
  client->RegisterModule("netio");
  client->RegisterApplication("Billing");
  client->Log(20, "connected");
  client->Log(36, "too detailed");
  client->Log(0, "no level");
  client->Log(46, "out of range");
  client->Log(INT_MIN, "out of range");
  client->Log(INT_MAX, "out of range");
  client->Log(5, nullptr);
  // Of the seven lines logged, two appear: 36 is above the level 35, the values 0, 46, INT_MIN and
  // INT_MAX lie outside 1 to 45, and a null text at level 5 still writes a line with nothing after
  // the prefix.
  EXPECT_EQ(out.Text(),
            // "Change the logger" went to the null logger that was current before.
            "[#Notice   (Orvane)] Logger changed\n"
            "[#Notice   (netio)] The Module \"netio\" registered to the LogRegistry\n"
            "[#Notice   Billing(netio)] The application \"Billing\" registered to the LogRegistry\n"
            "[#Error    Billing(netio)] connected\n"
            "[#Emergency Billing(netio)] \n");
}

TEST_F(RoutingTest, ModuleNoticeFollowsTheModulesOwnLevel) {
  struct Case {
    DWORD level;
    bool noticeWritten;
  };
  // The notice has level 30: a module level of 30 or 45 lets it through, 29 or 0 does not.
  for (const Case& c : {Case{30, true}, Case{29, false}, Case{0, false}, Case{45, true}}) {
    UseConsole();
    SetApp("Billing", "DefaultLogLevel", 35);
    settings::SetDword(settings::ModuleKey("Billing", "m"), "DefaultLogLevel", c.level);
    Client app;
    // The application registers first, so that the level of "m" is loaded before "m" registers and
    // writes its notice.
    app->RegisterApplication("Billing");
    OutputCapture out(STDOUT_FILENO);
    Client client;
    client->RegisterModule("m");
    const bool written = out.Text().find("The Module \"m\" registered") != std::string::npos;
    EXPECT_EQ(written, c.noticeWritten) << "module level " << c.level;
    // Without this the next case would find the application and the table of "m" left by this one.
    CloseRegistry();
  }
}

TEST_F(RoutingTest, ApplicationNoticeGoesToTheCurrentOutputWhateverTheLevels) {
  UseConsole();
  // Level 0 silences the modules, yet the application's notice appears, as it does not depend on a
  // module's level. With no module registered, it shows OrvaneConfig in the module's place.
  SetApp("Billing", "DefaultLogLevel", 0);
  OutputCapture out(STDOUT_FILENO);
  Client client;  // never registers a module
  client->RegisterApplication("Billing");
  client->Log(1, "not registered");
  EXPECT_NE(
      out.Text().find("[#Notice   Billing(OrvaneConfig)] The application \"Billing\" registered"),
      std::string::npos)
      << out.Text();
  EXPECT_EQ(out.Text().find("not registered"), std::string::npos);
}

TEST_F(RoutingTest, LongNamesAreCutInNoticesAndKeptWholeInLines) {
  UseConsole();
  const std::string module(300, 'm');
  OutputCapture out(STDOUT_FILENO);
  Client client;
  client->RegisterModule(module.c_str());
  client->Log(35, "x");
  const std::string text = out.Text();
  // Searching for 200 of the 300 letters finds the notice wherever it is cut. The text before the
  // name takes 12 characters, so the limit of 255 leaves 243 letters and drops the closing quote
  // and the rest.
  const std::string noticeStart = "The Module \"" + module.substr(0, 200);
  const size_t at = text.find(noticeStart);
  ASSERT_NE(at, std::string::npos);
  const std::string noticeLine = text.substr(at, text.find('\n', at) - at);
  EXPECT_EQ(noticeLine.size(), 255u) << "a notice keeps its first 255 characters";
  EXPECT_NE(text.find("(" + module + ")] x\n"), std::string::npos);
}

TEST_F(RoutingTest, NullNamesAreRefusedAndChangeNothing) {
  Client client;
  EXPECT_EQ(client->RegisterModule(nullptr), E_POINTER);
  EXPECT_FALSE(client->IsRegistered());
  EXPECT_EQ(client->RegisterApplication(nullptr), E_POINTER);
  EXPECT_STREQ(Registry().ApplicationName(), "");
}

TEST_F(RoutingTest, SecondRegisterModuleSwitchesNameAndTable) {
  UseConsole();
  SetApp("Billing", "DefaultLogLevel", 35);
  // "quiet" has level 0, so neither its notice nor its lines appear; "loud" has no key and follows
  // the application's 35.
  SetModuleLevel("Billing", "quiet", 0);
  Client client;
  client->RegisterApplication("Billing");
  client->RegisterModule("loud");
  EXPECT_FALSE(client->IsSuppressed(35));
  OutputCapture out(STDOUT_FILENO);
  client->RegisterModule("quiet");
  client->Log(1, "hidden");
  EXPECT_TRUE(client->IsSuppressed(1));
  EXPECT_EQ(out.Text().find("hidden"), std::string::npos);
  Client other;
  other->RegisterModule("loud");
  EXPECT_FALSE(other->IsSuppressed(35)) << "the first module's table stays in the registry";
}

}  // namespace
