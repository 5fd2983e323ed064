// The fleet as operators run it: changes published with orvane-ctl fleet reach the running
// processes of every machine concerned, through etcd's failures and the followers' own.
#include <signal.h>

#include <chrono>
#include <regex>
#include <thread>

#include "Base64.h"
#include "EtcdClient.h"
#include "FleetFixture.h"
#include "support/Files.h"
#include "support/StoreCheck.h"

namespace {

using nlohmann::json;

// In this order so that GoogleTest's shards share the long ones out.
TEST_F(FleetTest, AChangeForAllReachesTheRunningProcessOfEveryMachine) {
  // Publish answers the revision it wrote and 0 for none, so a 0 ends the test here rather than in
  // a wait that could not succeed.
  ASSERT_NE(Publish("all", WholeSettings(33)), 0);
  EXPECT_TRUE(WaitForLevel(All(), 33, kDeadlineMs));
  // Nothing to change: nothing published, exit 0.
  const std::string file = Cluster().Directory() + "/same.reg";
  // The file holds the very text just published for the same scope, so the tool finds no
  // difference and must treat that as success, not as an error.
  files::WriteFile(file, WholeSettings(33));
  EXPECT_EQ(Ctl({"fleet", "apply", file, "--scope", "all"}).exitCode, 0);
}

// Three scopes are laid over one another here, from the widest to the closest. Even machines are
// in web and odd ones in db, so machines 2 and 4 are web machines, and machine 2 also gets
// settings of its own.
TEST_F(FleetTest, AGroupReachesItsMachinesAndAMachineComesBeforeItsGroup) {
  const long long revision = Publish("group:web", ProbeLevel(40));
  ASSERT_NE(revision, 0);
  EXPECT_TRUE(WaitForLevel(Group("web"), 40, kDeadlineMs));
  // Once the db machines have applied a later revision for all, they have seen that one
  // too, and stayed as they were.
  std::string later = WholeSettings(kBaseLevel);
  // The .reg header line has 36 characters, so a search from 40 passes the blank line after it and
  // finds the end of the first key's block, where the value is added. The document must hold a
  // second key: without one, find gives npos and insert throws. The level itself stays at
  // kBaseLevel.
  later.insert(later.find("\n\n[", 40), "\n\"Timestamp\"=dword:00000001");
  // An unchanged level proves nothing until the machine is known to have read past the group's
  // revision, hence the wait for a later one before the levels are compared.
  ASSERT_TRUE(WaitApplied(Group("db"), Publish("all", later)));
  for (CFleetMachine* machine : Group("db"))
    EXPECT_EQ(machine->Level(), kBaseLevel) << machine->Name();

  // Machine 2 already has 40 from its group, so reaching 44 shows that its own scope wins over
  // web's.
  ASSERT_NE(Publish("machine:m02", ProbeLevel(44)), 0);
  EXPECT_TRUE(WaitForLevel({&Machine(2)}, 44, kDeadlineMs));
  // The db machines have nothing closer than all and go to 25. Machine 2 keeps the 44 of its own
  // scope and machine 4 the 40 of its group, although the revision for all is the newest:
  // closeness decides, not age.
  ASSERT_NE(Publish("all", WholeSettings(25)), 0);
  std::vector<CFleetMachine*> others = Group("db");
  EXPECT_TRUE(WaitForLevel(others, 25, kDeadlineMs));
  EXPECT_EQ(Machine(2).Level(), 44);
  EXPECT_EQ(Machine(4).Level(), 40);
}

// No clear is sent, so the second wait passes only if the level falls back by itself once the two
// seconds are over.
TEST_F(FleetTest, ARaiseComesAndGoesByItself) {
  const ProcessResult raised =
      Ctl({"fleet", "raise", "Fleet/probe", "42", "--for", "2s", "--scope", "all"});
  ASSERT_EQ(raised.exitCode, 0) << raised.err;
  EXPECT_TRUE(WaitForLevel(All(), 42, kDeadlineMs));
  EXPECT_TRUE(WaitForLevel(All(), kBaseLevel, kDeadlineMs));
}

TEST_F(FleetTest, StatusNamesEveryMachineAndDropsADeadOne) {
  const long long revision = Publish("all", WholeSettings(34));
  ASSERT_NE(revision, 0);
  // Without this wait a machine could still be applying the revision, and its record would rightly
  // show it as behind.
  ASSERT_TRUE(WaitApplied(All(), revision));
  const json status = Status();
  ASSERT_EQ(status["machines"].size(), static_cast<size_t>(kMachines)) << status.dump(1);
  for (const json& record : status["machines"]) {
    // The index is the name without its first letter: "m06" gives "06", which stoi reads in base
    // ten as 6. Its parity then tells the expected group, web here.
    const int index = std::stoi(record["machine"].get<std::string>().substr(1));
    EXPECT_EQ(record["groups"], json::array({index % 2 == 0 ? "web" : "db"}));
    EXPECT_EQ(record["behind"], 0);
    bool probeListed = false;
    // The list may hold other processes too, so the probe has to be found by both its pid and its
    // application.
    for (const json& process : record["processes"])
      probeListed = probeListed || (process["pid"] == Machine(index).Probe().Pid() &&
                                    process["application"] == "Fleet");
    EXPECT_TRUE(probeListed) << record.dump();
  }
  const ProcessResult text = Ctl({"fleet", "status"});
  EXPECT_NE(text.out.find("20 machines follow the fleet"), std::string::npos) << text.out;

  Machine(5).Follower().Kill();  // its lease lapses within the TTL of 5 s
  // The record goes only when the lease runs out, not at the kill, so the limit must stay well
  // above the TTL.
  EXPECT_TRUE(WaitUntil(15000, [] { return Status()["machines"].size() == kMachines - 1; }));
  // Starting the follower again leaves the fleet with all its machines followed when the test
  // ends.
  ASSERT_TRUE(Machine(5).StartFollower());
}

TEST_F(FleetTest, AStoppedFollowerTakesTheChangeOnceItRunsAgain) {
  CFleetMachine& stopped = Machine(3);
  // SIGSTOP freezes the follower without ending it, so its process and memory survive and SIGCONT
  // lets it go on where it stood, unlike the kill in other tests.
  stopped.Follower().Signal(SIGSTOP);
  ASSERT_NE(Publish("all", WholeSettings(36)), 0);
  std::vector<CFleetMachine*> others = All();
  // Relies on All() listing the machines by index, so that position 3 is the stopped one; left in,
  // it would keep the next wait from succeeding.
  others.erase(others.begin() + 3);
  EXPECT_TRUE(WaitForLevel(others, 36, kDeadlineMs));
  // The probe still runs and would show a new level, but with the follower frozen nothing has
  // brought the change to its store.
  EXPECT_EQ(stopped.Level(), kBaseLevel);
  stopped.Follower().Signal(SIGCONT);
  EXPECT_TRUE(WaitForLevel({&stopped}, 36, kDeadlineMs));
}

TEST_F(FleetTest, WithOneMemberKilledChangesStillReachEveryMachine) {
  // The cluster has at least the members 0 to 2, so losing one leaves the majority that etcd needs
  // to accept a write.
  Cluster().Kill(0);
  EXPECT_NE(Publish("all", WholeSettings(37)), 0);
  EXPECT_TRUE(WaitForLevel(All(), 37, kDeadlineMs));
  std::string problem;
  ASSERT_TRUE(Cluster().Restart(0, problem)) << problem;
}

// Values of the big document carry its generation, so that a store holding half of one
// would show two.
std::string Generation(int generation, int modules) {
  // The generation follows seven zeros to make the eight digits of a dword, so it must be a single
  // digit: 2 gives dword:00000002.
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  for (int i = 0; i < modules; ++i)
    text +=
        "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications "
        "Settings\\Bulk\\module" +
        std::to_string(i) + "]\n\"DefaultLogLevel\"=dword:0000000" + std::to_string(generation) +
        "\n\n";
  return text;
}

// Each round publishes a large document, kills the follower a little later than the round before,
// and reads the store with no follower running. Whatever moment the kill hits, the store must be
// intact and hold one generation alone.
TEST_F(FleetTest, AFollowerKilledWhileItAppliesLeavesItsStoreBeforeOrAfterTheRevision) {
  CFleetMachine& machine = Machine(1);
  const int modules = 3000;
  for (int round = 0; round < 4; ++round) {
    // The rounds publish 1, 2, 1, 2, so that each document differs from the one before and the
    // last is generation 2, which the closing wait looks for.
    const int generation = 1 + round % 2;
    ASSERT_NE(Publish("machine:m01", Generation(generation, modules)), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * round));  // along the write
    machine.Follower().Kill();
    EXPECT_EQ(storecheck::Integrity(machine.StorePath()), "ok");
    ProcessRunner runner;
    runner.SetEnv("ORVANE_REGISTRY", machine.StorePath());
    // The exit code is not checked: killed before its first write, the follower may leave no Bulk
    // key at all, which counts as zero modules below.
    const ProcessResult query =
        runner.Run({BuildPath("bin/orvane-reg"), "query",
                    "HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Bulk", "/s"});
    // Indexed by generation. The pattern matches only 1 and 2, so element 0 stays unused.
    size_t levels[3] = {0, 0, 0};
    const std::regex line("DefaultLogLevel +REG_DWORD +0x([12])");
    for (std::sregex_iterator it(query.out.begin(), query.out.end(), line), end; it != end; ++it)
      ++levels[std::stoi((*it)[1])];
    // Either generation whole (or, before the first, none): never some of each.
    EXPECT_TRUE(levels[1] + levels[2] == 0 || (levels[1] == modules && levels[2] == 0) ||
                (levels[2] == modules && levels[1] == 0))
        << levels[1] << " modules of generation 1, " << levels[2] << " of 2";
    // The next round needs a running follower to interrupt, and after the last round this one has
    // to catch up.
    ASSERT_TRUE(machine.StartFollower());
  }
  // A kill must not lose the revision: the restarted follower has to bring in generation 2 without
  // another publish. The last module, module2999, is taken as the sign.
  EXPECT_TRUE(WaitUntil(kDeadlineMs, [&] {
    ProcessRunner runner;
    runner.SetEnv("ORVANE_REGISTRY", machine.StorePath());
    return runner
               .Run({BuildPath("bin/orvane-reg"), "query",
                     "HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications "
                     "Settings\\Bulk\\module" +
                         std::to_string(modules - 1),
                     "/v", "DefaultLogLevel"})
               .out.find("0x2") != std::string::npos;
  }));
}

TEST_F(FleetTest, AFollowerRefusesAnythingOutsideOrvanesSettings) {
  CFleetMachine& machine = Machine(6);
  // The first key is a valid setting with level 45 (0x2d), the second lies outside the settings. A
  // level of 45 on the machine would thus betray a document applied in part.
  const std::string hostile =
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications "
      "Settings\\Fleet\\probe]\n"
      "\"DefaultLogLevel\"=dword:0000002d\n\n"
      "[HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32]\n"
      "@=\"/tmp/not-orvane.so\"\n";
  etcd::CEtcdClient client(Cluster().Admin());
  json answer;
  std::string problem;
  // Written straight to etcd, since the publishing tool would refuse the document and the
  // follower's own check would not be reached.
  ASSERT_TRUE(client.Call("/v3/kv/put",
                          {{"key", etcd::Base64Encode("/orvane/scopes/machine:m06/settings")},
                           {"value", etcd::Base64Encode(hostile)}},
                          answer, problem))
      << problem;
  // The refusal has to be visible to operators: the follower reports it in the error field of its
  // status record.
  EXPECT_TRUE(WaitUntil(kDeadlineMs, [] {
    const json status = Status();
    for (const json& record : status["machines"])
      if (record["machine"] == "m06")
        return record["error"].get<std::string>().find("not one of Orvane's settings") !=
               std::string::npos;
    return false;
  })) << Status().dump(1);
  // Read only after the refusal was reported, so the follower is known to have dealt with the
  // document.
  EXPECT_EQ(machine.Level(), kBaseLevel);
  ProcessRunner runner;
  runner.SetEnv("ORVANE_REGISTRY", machine.StorePath());
  EXPECT_NE(runner
                .Run({BuildPath("bin/orvane-reg"), "query",
                      "HKCR\\CLSID\\{00000000-0000-0000-0000-000000000001}"})
                .exitCode,
            0);
  // The publisher's tool refuses the same file, with its line.
  const std::string file = Cluster().Directory() + "/hostile.reg";
  files::WriteFile(file, hostile);
  const ProcessResult refused = Ctl({"fleet", "apply", file, "--scope", "machine:m06"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find(file + ":6: HKLM\\Software\\Classes\\CLSID"), std::string::npos)
      << refused.err;
}

TEST_F(FleetTest, WithEtcdDownEveryMachineKeepsItsSettingsAndFollowsAgainAfter) {
  Cluster().KillAll();
  // The levels are compared only once each follower has logged the loss; earlier they would say
  // nothing about life without etcd.
  EXPECT_TRUE(WaitUntil(kDeadlineMs, [] {
    for (CFleetMachine* machine : All())
      if (machine->FollowerLog().find("etcd cannot be reached") == std::string::npos) return false;
    return true;
  }));
  for (CFleetMachine* machine : All()) {
    EXPECT_EQ(machine->Level(), kBaseLevel) << machine->Name();
    EXPECT_TRUE(machine->Probe().Running()) << machine->Name();
    EXPECT_TRUE(machine->Follower().Running()) << machine->Name();
  }
  std::string problem;
  ASSERT_TRUE(Cluster().RestartAll(problem)) << problem;
  // A fresh revision shows that the followers have connected again; their old settings alone would
  // not.
  ASSERT_NE(Publish("all", WholeSettings(38)), 0);
  EXPECT_TRUE(WaitForLevel(All(), 38, 40000));
}

// The last machine knows only member 2: while that is down, its revisions are compacted.
TEST_F(FleetTest, ACompactedRevisionLeadsToAFullRead) {
  CFleetMachine& alone = Machine(kMachines - 1);
  Cluster().Kill(2);
  ASSERT_NE(Publish("all", WholeSettings(26)), 0);
  // Two revisions are published while the last machine is cut off, so that compacting at the
  // second discards history it has not seen and it cannot resume from where it stopped.
  const long long revision = Publish("all", WholeSettings(27));
  ASSERT_NE(revision, 0);
  etcd::SEtcdConnection first = Cluster().Admin();
  // Only member 0 is addressed, as member 2 is down.
  first.endpoints = {Cluster().Endpoint(0)};
  etcd::CEtcdClient client(first);
  json answer;
  std::string problem;
  // The revision goes as a string, the form that JSON mapping of protobuf gives 64-bit integers.
  ASSERT_TRUE(
      client.Call("/v3/kv/compaction", {{"revision", std::to_string(revision)}}, answer, problem))
      << problem;
  EXPECT_EQ(alone.Level(), kBaseLevel);
  ASSERT_TRUE(Cluster().Restart(2, problem)) << problem;
  EXPECT_TRUE(WaitForLevel({&alone}, 27, 40000));
  // Level 27 alone could also come from an ordinary catch-up; the log shows that the compaction
  // was really met.
  EXPECT_NE(alone.FollowerLog().find("compacted"), std::string::npos) << alone.FollowerLog();
}

TEST_F(FleetTest, ClearEndsARaiseOfAGroupBeforeItsTime) {
  // Ten minutes is far beyond the wait after the clear, so the fall back to the base level can
  // only come from the clear. Debug_1 is the name of level 40, and no module is given, so the
  // raise is for the whole application.
  ASSERT_EQ(
      Ctl({"fleet", "raise", "Fleet", "Debug_1", "--for", "10m", "--scope", "group:db"}).exitCode,
      0);
  EXPECT_TRUE(WaitForLevel(Group("db"), 40, kDeadlineMs));
  EXPECT_EQ(Machine(0).Level(), kBaseLevel);
  const ProcessResult cleared = Ctl({"fleet", "clear", "Fleet", "--scope", "group:db"});
  EXPECT_EQ(cleared.exitCode, 0) << cleared.err;
  EXPECT_TRUE(WaitForLevel(Group("db"), kBaseLevel, kDeadlineMs));
}

}  // namespace
