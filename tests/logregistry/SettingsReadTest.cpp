// The two reading steps of a load on ACE's own heap store, and whole loads on the real store.
#include <ace/Configuration.h>

#include <chrono>
#include <thread>

#include "RegistryFixture.h"
#include "logger/ModuleLogger.h"
#include "logregistry/TemporaryLevel.h"
#include "sinks/Logger.h"

namespace {

// A settings tree in ACE's in-memory store, laid out as in the machine-wide one.
class HeapSettings {
 public:
  // The heap must be opened before its root section can be used. The final 1 makes expand_path
  // create the missing sections, so m_root is a valid key from here on.
  HeapSettings() {
    m_heap.open();
    m_heap.expand_path(m_heap.root_section(), "Software\\Vantrel\\Logging\\Orvane", m_root, 1);
  }
  ACE_Configuration_Heap& Config() { return m_heap; }
  const ACE_Configuration_Section_Key& Root() const { return m_root; }
  // Looking up a key creates it, so a call with the result unused is a way to add an empty
  // section.
  ACE_Configuration_Section_Key Key(const char* path) {
    ACE_Configuration_Section_Key key;
    m_heap.expand_path(m_root, path, key, 1);
    return key;
  }
  void SetRoot(const char* name, u_int value) { m_heap.set_integer_value(m_root, name, value); }
  void Set(const char* path, const char* name, u_int value) {
    m_heap.set_integer_value(Key(path), name, value);
  }
  void SetText(const char* path, const char* name, const char* value) {
    m_heap.set_string_value(path[0] ? Key(path) : m_root, name, value);
  }
  void Remove(const char* path, const char* name) {
    m_heap.remove_value(path[0] ? Key(path) : m_root, name);
  }

 private:
  ACE_Configuration_Heap m_heap;
  ACE_Configuration_Section_Key m_root;
};

// Runs the two reading steps on a heap the test fills, without opening a store for them.
// Registering a module or application can itself load from the private store, which these tests do
// not write to, so the heap's values come into force at the Load() that follows.
class SettingsReadTest : public RegistryTest {
 protected:
  // The root comes first, since the application step makes the selection and may fall back on the
  // type read from the root.
  void Load() {
    Registry().ReadGlobalSettings(m_heap.Config(), m_heap.Root());
    Registry().ReadApplicationSettings(m_heap.Config(), m_heap.Root());
  }
  CLogger* Logger(OutputType type) { return Registry().LoggerOfType(type); }
  // The logger a module's level routes to.
  CLogger* Route(CModuleLogger* object, int level) {
    // Derived from IsSuppressed(), not read from the level table: a suppressed level counts as the
    // null logger, each other one as the current output.
    return object->IsSuppressed(level) ? Logger(OutputType::None) : Registry().CurrentLogger();
  }
  HeapSettings m_heap;
};

TEST_F(SettingsReadTest, FlagsAreClearedFirstAndSetWhenPresentAndNotZero) {
  struct Case {
    const char* name;
    std::atomic<bool>* flag;
  };
  for (const Case& c : {Case{"Timestamp", &g_timestamp}, Case{"ThreadID", &g_threadId}}) {
    m_heap.SetRoot(c.name, 7);
    Load();
    EXPECT_TRUE(c.flag->load()) << c.name;
    m_heap.SetRoot(c.name, 0);
    Load();
    EXPECT_FALSE(c.flag->load()) << c.name;
    // The flag is set once more, so that it is the deletion that clears it and not the 0 stored
    // before.
    m_heap.SetRoot(c.name, 1);
    Load();
    m_heap.Remove("", c.name);
    Load();
    EXPECT_FALSE(c.flag->load()) << c.name << " deleted turns the flag off";
  }
}

TEST_F(SettingsReadTest, RootValuesAloneChangeNoRoute) {
  m_heap.SetRoot("OutputLoggerType", StoredOutputType(OutputType::Console));
  Load();
  EXPECT_EQ(Registry().CurrentLogger(), Logger(OutputType::None))
      << "no Applications Settings: no selection";
}

TEST_F(SettingsReadTest, UnknownApplicationFollowsTheDefaultLevelOnTheRootOutput) {
  m_heap.SetRoot("OutputLoggerType", StoredOutputType(OutputType::Console));
  m_heap.Key("Applications Settings");
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterModule("netio");
  // A level of 3 under another application's key must not count: the default is 35, so 35 passes
  // and 36 does not.
  m_heap.Set("Applications Settings\\Other", "DefaultLogLevel", 3);
  Load();
  EXPECT_EQ(Registry().CurrentLogger(), Logger(OutputType::Console));
  EXPECT_EQ(Route(object, 35), Logger(OutputType::Console));
  EXPECT_EQ(Route(object, 36), Logger(OutputType::None));
  object->Release();
}

TEST_F(SettingsReadTest, LevelsAreClampedTo45AndZeroSilencesUnconfiguredModules) {
  m_heap.SetRoot("OutputLoggerType", StoredOutputType(OutputType::Console));
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterModule("netio");
  object->RegisterApplication("Billing");
  struct Case {
    u_int level;
    int lastLetThrough;
  };
  // Values above 45 are cut to 45, including 4294967295, which is not taken as -1. At 20, level 20
  // passes and 21 is suppressed; at 0 no level passes.
  for (const Case& c : {Case{100, 45}, Case{4294967295u, 45}, Case{0, 0}, Case{20, 20}}) {
    m_heap.Set("Applications Settings\\Billing", "DefaultLogLevel", c.level);
    Load();
    for (int level = 1; level <= 45; ++level)
      EXPECT_EQ(object->IsSuppressed(level), level > c.lastLetThrough)
          << c.level << " at " << level;
  }
  object->Release();
}

TEST_F(SettingsReadTest, ApplicationTypeFiveKeepsTheRootType) {
  m_heap.SetRoot("OutputLoggerType", StoredOutputType(OutputType::Debugger));
  m_heap.Set("Applications Settings\\Billing", "OutputLoggerType",
             StoredOutputType(OutputType::UseRoot));
  Registry().RegisterApplication("Billing", "x");
  Load();
  EXPECT_EQ(Registry().CurrentLogger(), Logger(OutputType::Debugger));
}

TEST_F(SettingsReadTest, ModuleKeysOnlyMatchTheirExactName) {
  m_heap.SetRoot("OutputLoggerType", StoredOutputType(OutputType::Console));
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterModule("netio");
  object->RegisterApplication("Billing");
  m_heap.Set("Applications Settings\\Billing", "DefaultLogLevel", 35);
  // The level 2 must reach NetIO only. In the first load netio follows the application's 35; once
  // NetIO is registered and loaded, it lets 2 through and suppresses 3.
  m_heap.Set("Applications Settings\\Billing\\NetIO", "DefaultLogLevel", 2);
  Load();
  EXPECT_FALSE(object->IsSuppressed(35)) << "netio follows the application's level";
  CModuleLogger* other = new CModuleLogger(nullptr);
  other->RegisterModule("NetIO");
  Load();
  EXPECT_FALSE(other->IsSuppressed(2));
  EXPECT_TRUE(other->IsSuppressed(3));
  object->Release();
  other->Release();
}

// Whole loads on the machine store, changed between loads as an operator would.
class StoreLoadTest : public RegistryTest {};

TEST_F(StoreLoadTest, ModuleConfiguredBeforeItRegistersFindsItsTableReady) {
  UseConsole();
  SetApp("Billing", "DefaultLogLevel", 35);
  // The registration notice has level 30, so 25 holds back the one of "late" and 30 lets through
  // the one of "early". The notices can differ only if both levels are in force when the modules
  // register.
  SetModuleLevel("Billing", "late", 25);
  SetModuleLevel("Billing", "early", 30);
  CModuleLogger* app = new CModuleLogger(nullptr);
  app->RegisterApplication("Billing");
  OutputCapture out(STDOUT_FILENO);
  CModuleLogger* late = new CModuleLogger(nullptr);
  CModuleLogger* early = new CModuleLogger(nullptr);
  late->RegisterModule("late");
  early->RegisterModule("early");
  EXPECT_TRUE(late->IsSuppressed(26));
  EXPECT_FALSE(late->IsSuppressed(25));
  EXPECT_EQ(out.Text().find("\"late\" registered"), std::string::npos);
  EXPECT_NE(out.Text().find("\"early\" registered"), std::string::npos);
  for (auto* o : {app, late, early}) o->Release();
}

TEST_F(StoreLoadTest, FileNameFromApplicationOverridesRootAndFallsBack) {
  SetRootOutput(OutputType::File);
  SetRootString("OutputFilename", m_store->File("a.log"));
  settings::SetString(settings::ApplicationKey("Billing"), "OutputFilename",
                      m_store->File("b.log"));
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterApplication("Billing");
  object->RegisterModule("netio");
  object->Log(20, "to b");
  // Deleting the application's name uncovers the root's: the reload moves the output from b.log to
  // a.log.
  settings::DeleteValue(settings::ApplicationKey("Billing"), "OutputFilename");
  EXPECT_EQ(object->Reload(), S_OK);
  object->Log(20, "to a");
  // The registry goes before the files are read, so no line is added while they are checked; the
  // object is released only afterwards, as it may outlive the registry.
  CloseRegistry();
  EXPECT_NE(files::ReadFile(m_store->File("b.log")).find("to b"), std::string::npos);
  EXPECT_NE(files::ReadFile(m_store->File("a.log")).find("to a"), std::string::npos);
  EXPECT_EQ(files::ReadFile(m_store->File("a.log")).find("to b"), std::string::npos);
  object->Release();
}

TEST_F(StoreLoadTest, DeletedTypeAndPeriodStayInForce) {
  UseConsole();
  // An hour in milliseconds, so no periodic reload falls into the test.
  SetRoot("ReloadTime(millisec)", 3600000);
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterModule("netio");
  // A missing type leaves the last one in force, unlike the Timestamp and ThreadID flags, which a
  // deleted value turns off.
  settings::DeleteValue(settings::kRoot, "OutputLoggerType");
  settings::DeleteValue(settings::kRoot, "ReloadTime(millisec)");
  object->Reload();
  EXPECT_EQ(Registry().CurrentLogger(), Registry().LoggerOfType(OutputType::Console));
  object->Release();
}

TEST_F(StoreLoadTest, SuppressUnknownApplicationsSilencesOnlyApplicationsWithoutAKey) {
  UseConsole();
  SetRoot("SuppressUnknownApplications", 1);
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterModule("netio");
  object->RegisterApplication("Stranger");
  object->Reload();
  for (int level = 1; level <= 45; ++level) ASSERT_TRUE(object->IsSuppressed(level)) << level;
  // The application gets a key: its own settings apply from the next load on.
  SetApp("Stranger", "DefaultLogLevel", 20);
  // The level 20 replaces the silence with this load: 20 passes and 21 is suppressed.
  object->Reload();
  EXPECT_EQ(Registry().CurrentLogger(), Registry().LoggerOfType(OutputType::Console));
  EXPECT_FALSE(object->IsSuppressed(20));
  EXPECT_TRUE(object->IsSuppressed(21));
  object->Release();
}

TEST_F(StoreLoadTest, ClearingTheSuppressionBringsAnUnknownApplicationBack) {
  UseConsole();
  SetRoot("SuppressUnknownApplications", 1);
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterModule("netio");
  EXPECT_TRUE(object->IsSuppressed(1)) << "silent from the first load on";
  object->RegisterApplication("Stranger");
  EXPECT_TRUE(object->IsSuppressed(1));
  settings::DeleteValue(settings::kRoot, "SuppressUnknownApplications");
  std::string printed;
  {
    OutputCapture out(STDOUT_FILENO);
    object->Reload();
    printed = out.Text();
  }
  EXPECT_EQ(Registry().CurrentLogger(), Registry().LoggerOfType(OutputType::Console));
  EXPECT_FALSE(object->IsSuppressed(35));
  EXPECT_TRUE(object->IsSuppressed(36));
  // Only the second notice is seen: under the suppression the null logger was current, and it took
  // "Change the logger".
  EXPECT_EQ(printed, "[#Notice   Stranger(Orvane)] Logger changed\n");
  object->Release();
}

TEST_F(StoreLoadTest, ReloadFailsWhenTheStoreCannotBeOpenedAndRoutesStay) {
  UseConsole();
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterModule("netio");
  ASSERT_FALSE(object->IsSuppressed(35));
  // A store that is not a database: the load fails and changes nothing.
  CloseRegistry();
  {
    FILE* garbage = std::fopen(m_store->Path().c_str(), "wb");
    std::fputs("this is not a registry store, just some bytes.........................", garbage);
    std::fclose(garbage);
  }
  // The first registry was deleted above, so this object works with a new one, whose levels all go
  // to the null logger until a load succeeds. That is why 35 is suppressed here and was not
  // before.
  CModuleLogger* fresh = new CModuleLogger(nullptr);
  fresh->RegisterModule("netio");
  EXPECT_EQ(fresh->Reload(), E_FAIL);
  EXPECT_TRUE(fresh->IsSuppressed(35)) << "the new registry keeps its start routes";
  object->Release();
  fresh->Release();
}

}  // namespace

// A temporary level at the application's key applies to every module, one at a module's key
// comes first, and neither applies once its end has passed.
TEST_F(SettingsReadTest, TemporaryLevelsComeFirstUntilTheyEnd) {
  m_heap.SetRoot("OutputLoggerType", StoredOutputType(OutputType::Console));
  CModuleLogger* modules[3] = {new CModuleLogger(nullptr), new CModuleLogger(nullptr),
                               new CModuleLogger(nullptr)};
  const char* names[3] = {"netio", "db", "kv"};
  for (int i = 0; i < 3; ++i) modules[i]->RegisterModule(names[i]);
  modules[0]->RegisterApplication("Billing");
  // Ends are stored as 32-bit seconds since 1970. One lies an hour ahead and one a second back, so
  // neither changes sides while the cases run.
  const u_int future = static_cast<u_int>(SecondsSince1970() + 3600);
  const u_int past = static_cast<u_int>(SecondsSince1970() - 1);
  m_heap.Set("Applications Settings\\Billing", "DefaultLogLevel", 20);
  m_heap.Set("Applications Settings\\Billing\\netio", "DefaultLogLevel", 25);
  m_heap.Set("Applications Settings\\Billing\\kv", "TemporaryLogLevel", 43);
  m_heap.Set("Applications Settings\\Billing\\kv", "TemporaryLogLevelUntil", future);
  // The order of precedence is a module's temporary level, the application's temporary level, the
  // module's own level, the application's level. So netio gets 40 while the application's
  // temporary level runs, in spite of its own 25, and 25 after it. db falls from 40 to 20. kv has
  // 43 while its own runs, then 40 or, with the application's ended too, 20.
  const struct {
    const char* what;
    u_int applicationUntil;
    u_int moduleUntil;
    int levels[3];  // of netio, db, kv
  } cases[] = {
      {"both in force", future, future, {40, 40, 43}},
      {"the application's ended", past, future, {25, 20, 43}},
      {"the module's ended", future, past, {40, 40, 40}},
      {"both ended", past, past, {25, 20, 20}},
  };
  m_heap.Set("Applications Settings\\Billing", "TemporaryLogLevel", 40);
  for (const auto& c : cases) {
    m_heap.Set("Applications Settings\\Billing", "TemporaryLogLevelUntil", c.applicationUntil);
    m_heap.Set("Applications Settings\\Billing\\kv", "TemporaryLogLevelUntil", c.moduleUntil);
    Load();
    for (int i = 0; i < 3; ++i) {
      // The pair pins the exact limit: the level itself passes, the next one does not.
      EXPECT_FALSE(modules[i]->IsSuppressed(c.levels[i])) << c.what << ": " << names[i];
      EXPECT_TRUE(modules[i]->IsSuppressed(c.levels[i] + 1)) << c.what << ": " << names[i];
    }
  }
  // TemporaryLogLevel 40 stays at the key with no end beside it, and db remains at the lasting 20.
  m_heap.Remove("Applications Settings\\Billing", "TemporaryLogLevelUntil");
  Load();
  EXPECT_TRUE(modules[1]->IsSuppressed(21)) << "a level without its end is not in force";
  for (CModuleLogger* module : modules) module->Release();
}

TEST_F(StoreLoadTest, ATemporaryLevelEndsByItselfInAProcessThatIsLeftAlone) {
  UseConsole();
  SetRoot("ReloadTime(millisec)", INFINITE);
  SetApp("Billing", "DefaultLogLevel", 20);
  settings::SetDword(settings::ModuleKey("Billing", "netio"), "TemporaryLogLevel", 42);
  // The end lies two seconds ahead: late enough for the check after registration, soon enough to
  // wait for.
  settings::SetDword(settings::ModuleKey("Billing", "netio"), "TemporaryLogLevelUntil",
                     static_cast<DWORD>(SecondsSince1970() + 2));
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterApplication("Billing");
  object->RegisterModule("netio");
  EXPECT_FALSE(object->IsSuppressed(42));
  // No period, no change to the store: only the end of the level wakes the reload thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polling ends as soon as the level does; the 20 seconds only bound the wait, so a reload thread
  // that does not wake fails the test instead of hanging it.
  while (!object->IsSuppressed(42) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(object->IsSuppressed(42)) << "the temporary level is still in force";
  // netio has no lasting level of its own, so it falls back to the application's 20.
  EXPECT_FALSE(object->IsSuppressed(20));
  object->Release();
}
