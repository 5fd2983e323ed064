// apply: one .reg file makes a store's settings exactly so, once, all at once, or not at all.
#include <sqlite3.h>
#include <unistd.h>

#include "CtlFixture.h"
#include "support/Files.h"
#include "support/Settings.h"

namespace {

const std::string kRoot = settings::kRoot;
const std::string kBilling = settings::ApplicationKey("Billing");

const char kFleet[] =
    "REGEDIT4\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane]\n"
    "\"OutputLoggerType\"=dword:00000002\n"
    "\"ReloadTime(millisec)\"=dword:00001388\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings]\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing]\n"
    "\"DefaultLogLevel\"=dword:00000019\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing\\db]\n"
    "\"DefaultLogLevel\"=dword:0000002a\n";

class ApplyTest : public CtlFixture {
 protected:
  // Everything below Vantrel, as export writes it.
  std::string Settings() const {
    const std::string file = File("settings.reg");
    const ProcessResult exported = ProcessRunner().Run(
        {BuildPath("bin/orvane-reg"), "export", "HKLM\\Software\\Vantrel", file, "/utf8", "/y"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    return files::ReadFile(file);
  }

  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = File(name);
    EXPECT_TRUE(files::WriteFile(path, text));
    return path;
  }
};

TEST_F(ApplyTest, MakesTheStoreAsTheFileSaysThenChangesNothing) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  settings::SetDword(kRoot, "Timestamp", 1);
  settings::SetDword(kBilling, "DefaultLogLevel", 35);
  settings::SetDword(settings::ModuleKey("Billing", "DB"), "DefaultLogLevel", 42);
  settings::SetDword(settings::ApplicationKey("Retired"), "DefaultLogLevel", 5);
  const std::string fleet = Write("fleet.reg", kFleet);

  const ProcessResult first = Ctl({"apply", fleet});
  EXPECT_EQ(first.exitCode, 3) << first.err;
  const std::string root = "HKLM\\" + kRoot;
  const std::string expected = "- " + root + "  Timestamp: REG_DWORD 0x1\n" + "~ " + root +
                               "  OutputLoggerType: REG_DWORD 0x1 -> REG_DWORD 0x2\n" + "+ " +
                               root + "  ReloadTime(millisec): REG_DWORD 0x1388\n" + "- " + root +
                               "\\Applications Settings\\Retired\n" + "~ HKLM\\" + kBilling +
                               "  DefaultLogLevel: REG_DWORD 0x23 -> REG_DWORD 0x19\n" +
                               "- HKLM\\" + kBilling + "\\DB\n" + "+ HKLM\\" + kBilling + "\\db\n" +
                               "+ HKLM\\" + kBilling + "\\db  DefaultLogLevel: REG_DWORD 0x2a\n" +
                               "8 changes made the store " + StorePath() + " as " + fleet +
                               " says.\n";
  EXPECT_EQ(first.out, expected);
  const std::string applied = Settings();
  EXPECT_EQ(applied.find("Retired"), std::string::npos) << applied;
  EXPECT_NE(applied.find("Billing\\db]"), std::string::npos) << applied;

  const ProcessResult second = Ctl({"apply", fleet});
  EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(second.out,
            "Nothing changed: the store " + StorePath() + " is as " + fleet + " says.\n");
  EXPECT_EQ(Settings(), applied);
}

TEST_F(ApplyTest, DryRunPrintsTheChangesAndMakesNone) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  const std::string before = Settings();
  const std::string fleet = Write("fleet.reg", kFleet);
  const ProcessResult dry = Ctl({"apply", fleet, "--dry-run"});
  EXPECT_EQ(dry.exitCode, 3);
  EXPECT_NE(
      dry.out.find("~ HKLM\\" + kRoot + "  OutputLoggerType: REG_DWORD 0x1 -> REG_DWORD 0x2\n"),
      std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("(--dry-run: nothing changed)"), std::string::npos) << dry.out;
  EXPECT_EQ(Settings(), before);
}

TEST_F(ApplyTest, AFailureHalfWayChangesNothing) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  settings::SetDword(kBilling, "DefaultLogLevel", 35);
  const std::string before = Settings();
  // The store takes key names of up to 255 characters: the last key fails, after the
  // changes to the root and to Billing have been made.
  const std::string fleet =
      Write("fleet.reg", std::string(kFleet) + "[HKEY_LOCAL_MACHINE\\" + kBilling + "\\" +
                             std::string(300, 'm') + "]\n\"DefaultLogLevel\"=dword:1\n");
  const ProcessResult failed = Ctl({"apply", fleet});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.out.find("~ HKLM\\" + kBilling + "  DefaultLogLevel"), std::string::npos)
      << failed.out;
  EXPECT_NE(failed.err.find("in the store " + StorePath()), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("nothing changed"), std::string::npos) << failed.err;
  EXPECT_EQ(Settings(), before);
}

TEST_F(ApplyTest, RefusesAFileThatReachesBeyondOrvanesSettings) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  const std::string before = Settings();
  const struct {
    const char* what;
    std::string text;
    const char* refusal;
  } cases[] = {
      {"another key", std::string(kFleet) + "[HKEY_CLASSES_ROOT\\CLSID\\{x}]\n",
       ":14: HKLM\\Software\\Classes\\CLSID\\{x} is not one of Orvane's settings"},
      {"a value above the settings",
       std::string(kFleet) + "[HKEY_LOCAL_MACHINE\\Software\\Vantrel]\n\"x\"=\"y\"\n",
       ":15: HKLM\\Software\\Vantrel is not one of Orvane's settings"},
      {"no settings root",
       "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\EventService]\n",
       "names no key of HKLM\\Software\\Vantrel\\Logging\\Orvane"},
  };
  for (const auto& c : cases) {
    const ProcessResult refused = Ctl({"apply", Write("fleet.reg", c.text)});
    EXPECT_EQ(refused.exitCode, 1) << c.what;
    EXPECT_NE(refused.err.find(c.refusal), std::string::npos) << c.what << ": " << refused.err;
    EXPECT_EQ(Settings(), before) << c.what;
  }
}

TEST_F(ApplyTest, LeavesTheEventServiceAloneUnlessTheFileNamesIt) {
  const std::string eventService = "Software\\Vantrel\\Logging\\EventService";
  settings::SetString(eventService, "Format", "rfc5424");
  EXPECT_EQ(Ctl({"apply", Write("fleet.reg", kFleet)}).exitCode, 3);
  EXPECT_EQ(settings::ReadString(eventService, "Format"), "rfc5424");
  const ProcessResult named = Ctl(
      {"apply", Write("fleet.reg", std::string(kFleet) + "[HKEY_LOCAL_MACHINE\\" + eventService +
                                       "]\n"
                                       "\"Format\"=\"journal\"\n")});
  EXPECT_EQ(named.exitCode, 3);
  EXPECT_EQ(settings::ReadString(eventService, "Format"), "journal");
  EXPECT_EQ(settings::ReadString(eventService, "SocketPath"), "<no value>")
      << "the file is the whole key";
}

TEST_F(ApplyTest, NeverMakesAStore) {
  ProcessRunner runner;
  const std::string typo = File("typo.db");
  runner.SetEnv("ORVANE_REGISTRY", typo);
  const ProcessResult refused =
      runner.Run({BuildPath("bin/orvane-ctl"), "apply", Write("fleet.reg", kFleet)});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "orvane-ctl: the store " + typo + " does not exist; nothing changed\n");
  EXPECT_NE(access(typo.c_str(), F_OK), 0);
}

// A key deeper than any key path reaches, in a file or in the store: every tool that reads
// it refuses, naming the first key too deep, and changes nothing; none runs out of stack.
TEST_F(ApplyTest, EveryToolRefusesAKeyDeeperThanAKeyPathReaches) {
  settings::SetDword(kRoot, "OutputLoggerType", 1);
  const std::string before = Settings();
  const std::string deep = "Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Deep";
  std::string path = "HKEY_LOCAL_MACHINE\\" + deep;
  std::string named;  // the file's key, cut at its first level past 512
  for (int level = 0; level < 20000; ++level) {
    path += "\\k" + std::to_string(level);
    if (level == 512 - 6) named = path;
  }
  const std::string file =
      Write("deep.reg", std::string(kFleet) + "\n[" + path + "]\n\"V\"=dword:00000001\n");
  const std::string refusal = "deep.reg:15: The key \"" + named +
                              "\" lies more than 512 levels deep, where no key path reaches";
  const struct {
    const char* tool;
    std::vector<std::string> arguments;
  } runs[] = {
      {"bin/orvane-ctl", {"apply", file}},
      {"bin/orvane-ctl", {"apply", file, "--dry-run"}},
      {"bin/orvane-ctl", {"check", file}},
      {"bin/orvane-reg", {"import", file}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.arguments[0] + " " + run.arguments.back());
    std::vector<std::string> argv = {BuildPath(run.tool)};
    argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
    const ProcessResult refused = ProcessRunner().Run(argv);
    EXPECT_EQ(refused.exitCode, 1) << refused.err.substr(0, 300);
    EXPECT_NE(refused.err.find(refusal), std::string::npos) << refused.err.substr(0, 300);
    EXPECT_EQ(Settings(), before);
  }

  // The store makes no key deeper than a path names, but a file it did not write may hold
  // one: here, Deep and 507 levels below it, as rows of its own.
  settings::CreateKey(deep);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
  sqlite3_int64 parent = 0;
  std::string stored = "HKLM\\" + deep;
  {
    sqlite3_stmt* find = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE name = 'Deep'", -1, &find, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(find), SQLITE_ROW);
    parent = sqlite3_column_int64(find, 0);
    sqlite3_finalize(find);
  }
  for (size_t level = 7; level <= 513; ++level) {
    const std::string insert =
        "INSERT INTO keys(parent, name, folded) VALUES(" + std::to_string(parent) + ", 'd', 'D')";
    ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    parent = sqlite3_last_insert_rowid(db);
    stored += "\\d";
  }
  sqlite3_close(db);
  const std::string tooDeep =
      "The key \"" + stored + "\" lies more than 512 levels deep, where no key path reaches";
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"check"},
                                                    {"explain", "Deep"},
                                                    {"apply", Write("fleet.reg", kFleet)}}) {
    SCOPED_TRACE(arguments[0]);
    const ProcessResult refused = Ctl(arguments);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("cannot read the store " + StorePath() + ": " + tooDeep),
              std::string::npos)
        << refused.err.substr(0, 300);
  }
  EXPECT_EQ(settings::ReadString(deep, nullptr), "<no value>") << "the key is still there";
}

}  // namespace
