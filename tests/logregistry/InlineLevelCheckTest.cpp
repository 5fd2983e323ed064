// The level word that C++ callers test inline, against the table that IsSuppressed reads:
// for every kind of settings, and across the changes from one to another.
#include <functional>
#include <string>
#include <vector>

#include "InlineLevelCheckSupport.h"

namespace {

// Runs a table of stored settings through real logger objects and checks that the level word read
// by C++ callers gives the same answers as IsSuppressed. One test applies each case to a fresh
// registry and compares the words with the numbers here; another walks through the cases in a
// single registry, checking agreement and the word's address. A number is the highest level
// written, so 0 writes nothing; -1 leaves the number unchecked while agreement is still tested.
struct Case {
  const char* name;
  std::function<void()> apply;  // on a store with nothing under the settings root
  int netio;                    // the highest level written by a fresh registry afterwards
  int payments;
};

std::string AppKey() { return settings::ApplicationKey("Billing"); }
void Output(OutputType type) { settings::SetOutputType(settings::kRoot, type); }
// Creates the parent key alone. With no Billing key under it the application counts as unknown,
// which differs from having no Applications Settings at all: there the settings are not applied.
void Applications() {
  settings::CreateKey(std::string(settings::kRoot) + "\\Applications Settings");
}
void AppLevel(DWORD level) { settings::SetDword(AppKey(), "DefaultLogLevel", level); }
void NetioLevel(DWORD level) {
  settings::SetDword(settings::ModuleKey("Billing", "netio"), "DefaultLogLevel", level);
}

// payments has no key of its own: it follows the application, netio its own level when set.
const std::vector<Case>& Cases() {
  // Static because the change test keeps pointers to the elements while it runs.
  static const std::vector<Case> cases = {
      {"nothing set: the start's null output", [] {}, 0, 0},
      {"no Applications Settings: settings never apply", [] { Output(OutputType::Console); }, 0, 0},
      {"console, module below the application",
       [] {
         Output(OutputType::Console);
         AppLevel(35);
         NetioLevel(10);
       },
       10, 35},
      {"module level 0",
       [] {
         Output(OutputType::Console);
         AppLevel(20);
         NetioLevel(0);
       },
       0, 20},
      {"application level 0",
       [] {
         // A module's own level is not capped by the application's: netio writes up to 42 while
         // payments, which follows the application, writes nothing.
         Output(OutputType::Console);
         AppLevel(0);
         NetioLevel(42);
       },
       42, 0},
      {"levels above 45 count as 45",
       [] {
         // 0xFFFFFFFF must be limited as a large unsigned number; taken as signed it would be -1,
         // below every level.
         Output(OutputType::Console);
         AppLevel(99);
         NetioLevel(0xFFFFFFFFu);
       },
       45, 45},
      {"a module key without a level follows the application",
       [] {
         Output(OutputType::Console);
         AppLevel(25);
         settings::CreateKey(settings::ModuleKey("Billing", "netio"));
       },
       25, 25},
      {"output type 0 writes nothing",
       [] {
         Output(OutputType::None);
         AppLevel(35);
         NetioLevel(10);
       },
       0, 0},
      {"the application's own output over the root's",
       [] {
         Output(OutputType::Console);
         settings::SetDword(AppKey(), "OutputLoggerType", 4);
         AppLevel(25);
         NetioLevel(30);
       },
       30, 25},
      {"application type 5 takes the root's",
       [] {
         Output(OutputType::Debugger);
         settings::SetDword(AppKey(), "OutputLoggerType", 5);
         AppLevel(15);
       },
       15, 15},
      {"the event service's type without the service keeps the null output",
       [] {
         Output(OutputType::EventService);
         AppLevel(35);
       },
       0, 0},
      {"an unknown application on the root output",
       [] {
         Output(OutputType::Console);
         Applications();
       },
       35, 35},
      {"an unknown application silenced",
       [] {
         Output(OutputType::Console);
         Applications();
         settings::SetDword(settings::kRoot, "SuppressUnknownApplications", 1);
       },
       0, 0},
      {"a known application is not silenced",
       [] {
         // AppLevel writes under the Billing key, and the existence of that key makes the
         // application known, so the flag set next does not silence it.
         Output(OutputType::Console);
         AppLevel(12);
         settings::SetDword(settings::kRoot, "SuppressUnknownApplications", 1);
       },
       12, 12},
      {"a file that cannot be opened",
       [] {
         Output(OutputType::File);
         settings::SetString(settings::kRoot, "OutputFilename", "/nonexistent-dir/x.log");
         AppLevel(35);
       },
       -1, -1},
  };
  return cases;
}

// Clearing the whole root first keeps one case's values from leaking into the next, since the
// cases of a test share one store.
void Apply(const Case& c) {
  settings::DeleteTree(settings::kRoot);
  c.apply();
}

class InlineLevelCheckTest : public RegistryTest {
 protected:
  // Loads print the output's change notices; they are not what is tested here.
  void Load(CModuleLogger* object) {
    OutputCapture out(STDOUT_FILENO), err(STDERR_FILENO);
    object->Reload();
  }
};

TEST_F(InlineLevelCheckTest, TheWordOfEveryKindOfSettingsAgreesWithTheTable) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Closed before the settings change, so that the next object gets a new registry; otherwise
    // the output left by the previous case could decide the result of a case whose own output is
    // not available.
    CloseRegistry();
    Apply(c);
    OutputCapture out(STDOUT_FILENO), err(STDERR_FILENO);
    // The declarators run left to right: netio registers Billing first, and payments, which names
    // no application, is then measured against Billing's settings.
    CheckedObject netio("netio", "Billing"), payments("payments"), unregistered(nullptr);
    netio->Reload();
    for (CheckedObject* object : {&netio, &payments, &unregistered}) object->ExpectAgreement();
    if (c.netio >= 0) {
      EXPECT_EQ(netio.Word(), c.netio);
    }
    if (c.payments >= 0) {
      EXPECT_EQ(payments.Word(), c.payments);
    }
    EXPECT_EQ(unregistered.Word(), 0);
  }
}

// Each change from one kind of settings to the next, both ways, in one registry: the word
// follows every refill, and stays where it was handed out.
TEST_F(InlineLevelCheckTest, TheWordFollowsEveryChangeAndKeepsItsAddress) {
  OutputCapture out(STDOUT_FILENO), err(STDERR_FILENO);
  CheckedObject netio("netio", "Billing"), payments("payments");
  const std::atomic<int32_t>* const netioWord = netio.WordAddress();
  std::vector<const Case*> order;
  for (const Case& c : Cases()) order.push_back(&c);
  // Cases A, B, C give the order A, B, C, C, B, A: each change is made in both directions, and the
  // last case is also loaded twice running.
  for (auto c = Cases().rbegin(); c != Cases().rend(); ++c) order.push_back(&*c);
  for (const Case* c : order) {
    SCOPED_TRACE(c->name);
    Apply(*c);
    netio->Reload();
    netio.ExpectAgreement();
    payments.ExpectAgreement();
    EXPECT_EQ(netio.WordAddress(), netioWord);
  }
}

TEST_F(InlineLevelCheckTest, ASecondRegistrationHandsOutTheNewModulesWord) {
  OutputCapture out(STDOUT_FILENO), err(STDERR_FILENO);
  Output(OutputType::Console);
  AppLevel(35);
  NetioLevel(10);
  CheckedObject object("netio", "Billing");
  EXPECT_EQ(object.Word(), 10);
  object->RegisterModule("payments");
  // Word() asks for the address again after the registration; payments has no level of its own and
  // gets Billing's 35.
  EXPECT_EQ(object.Word(), 35);
  object.ExpectAgreement();
}

}  // namespace
