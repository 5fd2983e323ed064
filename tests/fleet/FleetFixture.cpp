/*
 * Builds the shared fleet once and brings it back to a common starting state before each test.
 * Settings travel the way an operator's would: they are written to a .reg file, published by
 * orvane-ctl, picked up by each machine's follower and seen in the level its probe reports. Tests
 * can wait on that level or on the revision in the fleet's status. The cluster, machines and
 * template are static, so a process that one test kills stays dead for the next unless that test
 * starts it again.
 */
#include "FleetFixture.h"

#include <regex>

#include "Base64.h"
#include "EtcdClient.h"
#include "support/Files.h"

std::unique_ptr<TempStore> FleetTest::s_template;
std::unique_ptr<CEtcdCluster> FleetTest::s_cluster;
std::vector<std::unique_ptr<CFleetMachine>> FleetTest::s_machines;

namespace {

const char kRoot[] = "HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane";

std::string Hex(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(number));
  return text;
}

std::string ProbeKey(int level) {
  return std::string("[") + kRoot +
         "\\Applications Settings\\Fleet\\probe]\n\"DefaultLogLevel\"=dword:" + Hex(level) + "\n";
}

}  // namespace

std::string FleetTest::Template() { return s_template->File("template.db"); }

void FleetTest::SetUpTestSuite() {
  s_template = std::make_unique<TempStore>();
  std::string problem;
  ASSERT_TRUE(MakeRegisteredStore(Template(), problem)) << problem;
  s_cluster = std::make_unique<CEtcdCluster>(s_template->Directory(), 3);
  ASSERT_TRUE(s_cluster->Start(problem)) << problem;
  for (int i = 0; i < kMachines; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "m%02d", i);
    s_machines.push_back(std::make_unique<CFleetMachine>(
        name, std::vector<std::string>{i % 2 == 0 ? "web" : "db"}, s_template->Directory()));
    // Has to come before Start, which fills in the full endpoint list only when none is set.
    // Machine m19 therefore depends on member 2 alone.
    if (i == kMachines - 1) s_machines.back()->SetEndpoints(s_cluster->Endpoint(2));
    ASSERT_TRUE(s_machines.back()->Start(Template(), s_cluster->Endpoints()));
  }
}

void FleetTest::TearDownTestSuite() {
  // Reverse order of the setup: the machines use the cluster, and both keep their files in the
  // template's folder.
  s_machines.clear();
  s_cluster.reset();
  s_template.reset();
}

void FleetTest::SetUp() {
  ASSERT_TRUE(s_cluster) << "no fleet";
  etcd::CEtcdClient client(s_cluster->Admin());
  nlohmann::json answer;
  std::string problem;
  // Removes scopes that an earlier test left, such as a group's, which publishing for all would
  // not replace. The JSON gateway takes keys in base64, and the range end makes the delete cover
  // the whole prefix.
  ASSERT_TRUE(client.Call("/v3/kv/deleterange",
                          {{"key", etcd::Base64Encode("/orvane/scopes/")},
                           {"range_end", etcd::Base64Encode(etcd::PrefixEnd("/orvane/scopes/"))}},
                          answer, problem))
      << problem;
  ASSERT_NE(Publish("all", WholeSettings(kBaseLevel)), 0);
  ASSERT_TRUE(WaitForLevel(All(), kBaseLevel, kDeadlineMs));
}

ProcessResult FleetTest::Ctl(std::vector<std::string> args) {
  args.insert(args.begin(), BuildPath("bin/orvane-ctl"));
  args.push_back("--endpoints");
  args.push_back(s_cluster->Endpoints());
  return ProcessRunner().Run(args);
}

long long FleetTest::Publish(const std::string& scope, const std::string& regText) {
  // Gives each call a file of its own, so an earlier .reg file is never overwritten.
  static int serial = 0;
  const std::string file = s_template->File("publish-" + std::to_string(++serial) + ".reg");
  files::WriteFile(file, regText);
  const ProcessResult result = Ctl({"fleet", "apply", file, "--scope", scope});
  std::smatch match;
  // Both the exit code and the text must fit: output containing "at revision 57." yields 57,
  // anything else 0.
  if (result.exitCode != 3 ||
      !std::regex_search(result.out, match, std::regex("at revision ([0-9]+)\\.")))
    return 0;
  return std::stoll(match[1]);
}

std::string FleetTest::WholeSettings(int level) {
  return std::string("Windows Registry Editor Version 5.00\n\n[") + kRoot +
         "]\n\"OutputLoggerType\"=dword:00000001\n\n[" + kRoot +
         "\\Applications Settings\\Fleet]\n\"OutputLoggerType\"=dword:00000004\n\n" +
         ProbeKey(level);
}

std::string FleetTest::ProbeLevel(int level) {
  return "Windows Registry Editor Version 5.00\n\n" + ProbeKey(level);
}

nlohmann::json FleetTest::Status() {
  const ProcessResult result = Ctl({"fleet", "status", "--json"});
  // With exceptions off, output that is not JSON gives a discarded value, which WaitApplied sees
  // as no object and polls again.
  return nlohmann::json::parse(result.out, nullptr, false);
}

bool FleetTest::WaitApplied(const std::vector<CFleetMachine*>& machines, long long revision) {
  return WaitUntil(kDeadlineMs, [&] {
    const nlohmann::json status = Status();
    if (!status.is_object()) return false;
    size_t done = 0;
    for (CFleetMachine* machine : machines)
      for (const nlohmann::json& record : status["machines"])
        if (record["machine"] == machine->Name() && record["applied_revision"] >= revision) ++done;
    // Each listed machine needs a matching record at the revision or a later one; an empty list is
    // done at the first readable status.
    return done == machines.size();
  });
}

std::vector<CFleetMachine*> FleetTest::All() {
  std::vector<CFleetMachine*> machines;
  for (auto& machine : s_machines) machines.push_back(machine.get());
  return machines;
}

std::vector<CFleetMachine*> FleetTest::Group(const std::string& group) {
  std::vector<CFleetMachine*> machines;
  // Compares the first group only, which is enough here because each machine is given exactly one.
  for (auto& machine : s_machines)
    if (machine->Groups()[0] == group) machines.push_back(machine.get());
  return machines;
}
