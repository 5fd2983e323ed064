// What a machine makes of the fleet's records, in-process: the merge of its scopes, the
// refusal of anything outside Orvane's settings, the records' checks, and its settings file.
#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Base64.h"
#include "FleetConfig.h"
#include "FleetLayout.h"
#include "FleetScope.h"
#include "FleetdOptions.h"
#include "RaiseRecord.h"
#include "ScopeMerge.h"
#include "support/Files.h"
#include "support/TempStore.h"

namespace {

using toolsettings::CKeyNode;

// The path has no root, since DwordAt looks it up from the HKEY_LOCAL_MACHINE node.
const char kApp[] = "Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing";

// The header and blank line are required of a .reg document; body is one or more blocks made by
// Key.
std::string Document(const std::string& body) {
  return "Windows Registry Editor Version 5.00\n\n" + body;
}

// Here below is either empty, for Orvane's own key, or starts with a backslash. The values are
// lines in .reg syntax without a final newline; an empty string gives a key with no values.
std::string Key(const std::string& below, const std::string& values) {
  return "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane" + below + "]\n" + values + "\n";
}

// A missing key, a missing value and one that is not a DWORD all come back as 0xFFFFFFFF, far
// outside the levels 1 to 45, so a failed comparison cannot pass by chance.
DWORD DwordAt(const CKeyNode& hklm, const std::string& path, const char* name) {
  const CKeyNode* key = hklm.Find(path);
  const toolsettings::SStoredValue* value = key ? key->Value(name) : nullptr;
  DWORD number = 0;
  return toolsettings::ReadDword(value, number) ? number : 0xFFFFFFFF;
}

// Plays the machine m1 of the groups web and eu. The tests fill m_records with etcd keys and
// contents as a follower would read them, and Merge turns them into a registry tree. The map is
// sorted by key, so precedence cannot come from the records' order; it comes from the list that
// MachineScopes makes.
class ScopeMergeTest : public ::testing::Test {
 protected:
  bool Merge(CKeyNode& hklm, fleet::SMergeResult& result, std::string& problem) const {
    return fleet::MergeScopes(m_records, m_layout, fleet::MachineScopes("m1", {"web", "eu"}), hklm,
                              result, problem);
  }
  // A second call for the same scope replaces its document, as a new put to the same etcd key
  // would.
  void Settings(const std::string& scope, const std::string& body) {
    m_records[m_layout.SettingsKey(scope)] = Document(body);
  }
  // An empty module raises the whole application. The record is filed under the same application
  // and module that it names inside.
  void Raise(const std::string& scope, const std::string& module, int level, long long until) {
    fleet::SRaiseRecord raise;
    raise.application = "Billing";
    raise.module = module;
    raise.level = level;
    raise.until = until;
    m_records[m_layout.RaiseKey(scope, "Billing", module)] = raise.ToJson();
  }

  fleet::CFleetLayout m_layout{"/orvane"};
  std::map<std::string, std::string> m_records;
};

TEST_F(ScopeMergeTest, AMachineComesBeforeItsGroupsInOrderAndTheyBeforeAll) {
  Settings("all",
           Key("", "\"Timestamp\"=dword:00000001") +
               Key("\\Applications Settings\\Billing", "\"DefaultLogLevel\"=dword:00000014"));
  Settings("group:web",
           Key("\\Applications Settings\\Billing", "\"DefaultLogLevel\"=dword:0000001e"));
  Settings("group:eu",
           Key("\\Applications Settings\\Billing", "\"DefaultLogLevel\"=dword:00000023"));
  // Neither group:other nor machine:m2 concerns m1. Their levels 1 and 2 would show up in the
  // result if scopes were not filtered.
  Settings("group:other",
           Key("\\Applications Settings\\Billing", "\"DefaultLogLevel\"=dword:00000001"));
  Settings("machine:m2",
           Key("\\Applications Settings\\Billing", "\"DefaultLogLevel\"=dword:00000002"));
  CKeyNode hklm("HKEY_LOCAL_MACHINE");
  fleet::SMergeResult result;
  std::string problem;
  ASSERT_TRUE(Merge(hklm, result, problem)) << problem;
  EXPECT_TRUE(result.anySettings);
  // Traced: all sets 20 (0x14), web 30 (0x1e), and eu 35 (0x23), which stays because eu comes
  // after web in the machine's list.
  EXPECT_EQ(DwordAt(hklm, kApp, "DefaultLogLevel"), 35u);  // eu, the later group
  // Only all names the Timestamp, so it must survive the scopes merged after it.
  EXPECT_EQ(DwordAt(hklm, "Software\\Vantrel\\Logging\\Orvane", "Timestamp"), 1u);

  Settings("machine:m1",
           Key("\\Applications Settings\\Billing", "\"DefaultLogLevel\"=dword:00000028"));
  // A new tree, so that nothing of the first merge is left in it; the 40 (0x28) then comes from
  // machine:m1 coming last.
  CKeyNode again("HKEY_LOCAL_MACHINE");
  ASSERT_TRUE(Merge(again, result, problem)) << problem;
  EXPECT_EQ(DwordAt(again, kApp, "DefaultLogLevel"), 40u);
}

TEST_F(ScopeMergeTest, ALaterScopesRaiseReplacesAnEarlierOneAndNeedsApplicationsSettings) {
  // The first two raises aim at the same application, so the machine's replaces the one for all.
  // The third is for a module and stands beside them.
  Raise("all", "", 41, 2000000000);
  Raise("machine:m1", "", 42, 2000000100);
  Raise("group:web", "netio", 43, 2000000200);
  CKeyNode bare("HKEY_LOCAL_MACHINE");
  fleet::SMergeResult result;
  std::string problem;
  ASSERT_TRUE(Merge(bare, result, problem)) << problem;
  EXPECT_FALSE(result.anySettings);
  // Two notes for three raises, because the one for all was already replaced by the machine's. A
  // raise with no place to go is noted, yet the merge succeeds and creates no key.
  EXPECT_EQ(result.notes.size(), 2u);  // nowhere to go: no Applications Settings
  EXPECT_EQ(bare.Find(kApp), nullptr);

  // The empty key is enough: the merge itself adds Billing and netio below it. The notes of the
  // first merge must be gone although result is used again.
  Settings("all", Key("\\Applications Settings", ""));
  CKeyNode hklm("HKEY_LOCAL_MACHINE");
  ASSERT_TRUE(Merge(hklm, result, problem)) << problem;
  EXPECT_TRUE(result.notes.empty());
  EXPECT_EQ(DwordAt(hklm, kApp, "TemporaryLogLevel"), 42u);
  // The end belongs to the same record as the level: 42 goes with 2000000100, not with the end of
  // the raise for all.
  EXPECT_EQ(DwordAt(hklm, kApp, "TemporaryLogLevelUntil"), 2000000100u);
  EXPECT_EQ(DwordAt(hklm, std::string(kApp) + "\\netio", "TemporaryLogLevel"), 43u);
}

// One bad record must fail the whole merge, even beside good ones, and leave a reason in problem.
// The first case hides a foreign key behind a valid one, the second uses a neighbour of Orvane's
// key, and 46 is just past the highest level. In the backslash case the JSON escape yields a
// single backslash, which would split a registry path.
TEST_F(ScopeMergeTest, RecordsThatAreNotSoundAreRefusedWhole) {
  const struct {
    const char* what;
    std::string key;
    std::string value;
  } cases[] = {
      {"a key outside the settings", m_layout.SettingsKey("group:web"),
       Document(Key("", "") + "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\x]\n@=\"y\"\n")},
      {"the event service's settings", m_layout.SettingsKey("all"),
       Document(
           "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\EventService]\n\"Format\"=\"x\"\n")},
      {"no .reg document", m_layout.SettingsKey("all"), "OutputLoggerType=1"},
      {"a raise above 45", m_layout.RaiseKey("all", "Billing", ""),
       R"({"application":"Billing","module":"","level":46,"until":2000000000})"},
      {"a raise with a backslash", m_layout.RaiseKey("all", "Billing", ""),
       R"({"application":"Bil\\ling","module":"","level":40,"until":2000000000})"},
      {"a raise without its end", m_layout.RaiseKey("all", "Billing", ""),
       R"({"application":"Billing","level":40})"},
  };
  for (const auto& bad : cases) {
    // Starting afresh keeps one case's bad record from failing the next.
    m_records.clear();
    Settings("all", Key("\\Applications Settings", ""));
    // Cases with the settings key of all overwrite the sound document just stored; the others
    // stand beside it.
    m_records[bad.key] = bad.value;
    CKeyNode hklm("HKEY_LOCAL_MACHINE");
    fleet::SMergeResult result;
    std::string problem;
    EXPECT_FALSE(Merge(hklm, result, problem)) << bad.what;
    EXPECT_FALSE(problem.empty()) << bad.what;
  }
}

TEST(FleetLayoutTest, KeysNameTheirScopeAndKind) {
  // The prefix is given with a trailing slash here and without one in ScopeMergeTest; the keys
  // below are expected under /orvane/ all the same.
  const fleet::CFleetLayout layout("/orvane/");
  std::string scope;
  fleet::CFleetLayout::EKind kind;
  ASSERT_TRUE(layout.ParseScopeKey(layout.SettingsKey("group:web"), scope, kind));
  EXPECT_EQ(scope, "group:web");
  EXPECT_EQ(kind, fleet::CFleetLayout::kSettings);
  ASSERT_TRUE(layout.ParseScopeKey(layout.RaiseKey("machine:m1", "Billing", "netio"), scope, kind));
  EXPECT_EQ(kind, fleet::CFleetLayout::kRaise);
  // Refused in turn: a key not under scopes, a scope of no known form, a raise that names no
  // application, and an unknown kind.
  for (const char* other : {"/orvane/machines/m1", "/orvane/scopes/bogus/settings",
                            "/orvane/scopes/all/raise/", "/orvane/scopes/all/other"})
    EXPECT_FALSE(layout.ParseScopeKey(other, scope, kind)) << other;
}

TEST(FleetScopeTest, OnlyTheThreeFormsWithSafeNames) {
  std::string problem;
  for (const char* good : {"all", "group:web", "machine:db-01.example.com"})
    EXPECT_TRUE(fleet::ParseScope(good, problem)) << good;
  // A scope becomes part of an etcd key, as in /orvane/scopes/machine:m06/settings, so a slash in
  // a name would add a level to the path. Capitals in the keyword, an empty name, a leading
  // hyphen, an unknown keyword and a space are refused too.
  for (const char* bad : {"", "All", "group:", "machine:a/b", "group:-x", "host:a", "group:a b"})
    EXPECT_FALSE(fleet::ParseScope(bad, problem)) << bad;
}

TEST(Base64Test, RoundTripsEveryLengthAndRefusesWhatIsNot) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  // Lengths 0 to 9 cover the empty input and each remainder of a division by three, and so each
  // amount of padding. The first byte is zero, so data must not be cut at a NUL.
  for (size_t length = 0; length < 10; ++length) {
    std::string back;
    ASSERT_TRUE(etcd::Base64Decode(etcd::Base64Encode(bytes.substr(0, length)), back));
    EXPECT_EQ(back, bytes.substr(0, length));
  }
  // Nine bytes make twelve characters with no padding.
  EXPECT_EQ(etcd::Base64Encode("/orvane/x"), "L29ydmFuZS94");
  std::string ignored;
  // In turn: a length that is no multiple of four, padding before the end, too much padding, and a
  // character outside the alphabet.
  for (const char* bad : {"abc", "ab=c", "a===", "ab!d"})
    EXPECT_FALSE(etcd::Base64Decode(bad, ignored)) << bad;
}

TEST(FleetdOptionsTest, TheCommandLineComesBeforeTheFileAndItsGroupsReplaceTheFiles) {
  TempStore folder;
  const std::string file = folder.File("fleet.conf");
  // The file ends in a newline, which must not become part of the password compared below.
  files::WriteFile(folder.File("password"), "s3cret\n");
  files::WriteFile(file,
                   "# a follower\nendpoints = http://10.1.1.1:2379, \nmachine = a1\n"
                   "group = web\ngroup = eu\nuser = follower\npassword-file = " +
                       folder.File("password") + "\nstatus-ttl = 12\n");
  fleetd::SFleetdOptions options;
  std::string problem;
  ASSERT_FALSE(fleetd::ParseFleetdOptions({"--config", file}, options, problem));
  EXPECT_NE(problem.find(file + ":2:"), std::string::npos) << problem;  // "URL, " ends empty

  files::WriteFile(file,
                   "endpoints = http://10.1.1.1:2379\nmachine = a1\ngroup = web\n"
                   "group = eu\nuser = follower\npassword-file = " +
                       folder.File("password") + "\nstatus-ttl = 12\n");
  // Parsing fills the struct it is given, so each attempt starts from defaults and carries nothing
  // over from the one before.
  options = fleetd::SFleetdOptions();
  ASSERT_TRUE(fleetd::ParseFleetdOptions({"--config", file}, options, problem)) << problem;
  // Repeated group lines add up and keep their order, which matters because a later group wins in
  // the merge.
  EXPECT_EQ(options.config.groups, (std::vector<std::string>{"web", "eu"}));
  EXPECT_EQ(options.config.connection.password, "s3cret");
  EXPECT_EQ(options.config.statusTtl, 12);

  options = fleetd::SFleetdOptions();
  // Covers both ways to give a value, as the next argument and after an equals sign, and a
  // comma-separated list of endpoints.
  ASSERT_TRUE(fleetd::ParseFleetdOptions({"--config", file, "--group", "db", "--machine=b2",
                                          "--endpoints", "https://e1:2379,https://e2:2379"},
                                         options, problem))
      << problem;
  // Only db: the command line's groups are not added to the file's web and eu.
  EXPECT_EQ(options.config.groups, std::vector<std::string>{"db"});
  EXPECT_EQ(options.config.machine, "b2");
  EXPECT_EQ(options.config.connection.endpoints.size(), 2u);

  // Each list builds on the valid file, so its last argument alone causes the refusal: a slash in
  // a group, a TTL that is too short, an endpoint without a scheme, an unknown option, and a file
  // that does not exist.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--config", file, "--group", "a/b"},
        std::vector<std::string>{"--config", file, "--status-ttl", "1"},
        std::vector<std::string>{"--config", file, "--endpoints", "etcd1:2379"},
        std::vector<std::string>{"--config", file, "--frob", "x"},
        std::vector<std::string>{"--config", folder.File("missing.conf")}}) {
    options = fleetd::SFleetdOptions();
    EXPECT_FALSE(fleetd::ParseFleetdOptions(bad, options, problem)) << bad.back();
  }
}

}  // namespace
