// Who may change the fleet: a cluster that asks for TLS client certificates and has
// authentication on, with a follower's role (read the scopes, write machines' records) and a
// publisher's (write the scopes). Certificates are made here with openssl, without a Common
// Name, which etcd's JSON gateway refuses once authentication is on.
#include <gtest/gtest.h>

#include "EtcdCluster.h"
#include "FleetMachine.h"
#include "product/ProcessRunner.h"
#include "support/Files.h"
#include "support/TempStore.h"

namespace {

const char kRoot[] = "HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane";

// The tests share one cluster with a single member and one folder, and nothing is cleared between
// them. What one test publishes stays for the next, so each test that reads settings back uses a
// group scope of its own.
class FleetAccessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_store = std::make_unique<TempStore>();
    const std::string dir = s_store->Directory();
    std::string problem;
    ASSERT_TRUE(MakeRegisteredStore(File("template.db"), problem)) << problem;
    ProcessRunner runner;
    runner.SetWorkingDirectory(dir);
    const ProcessResult made = runner.Shell(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "  -keyout ca.key -out ca.crt -subj /CN=orvane-test-ca 2>/dev/null\n"
        "certificate() {\n"
        "  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout $1.key "
        "    -out $1.csr -subj \"$2\" 2>/dev/null\n"
        "  printf 'subjectAltName=IP:127.0.0.1\\nextendedKeyUsage=serverAuth,clientAuth\\n' > "
        "$1.ext\n"
        "  openssl x509 -req -in $1.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 1 "
        "    -out $1.crt -extfile $1.ext 2>/dev/null\n"
        "}\n"
        "certificate server /CN=etcd-server\n"
        "certificate client /O=orvane-fleet\n"
        "printf 'root-pw\\n' > root.password; printf 'follower-pw\\n' > follower.password\n"
        "printf 'publisher-pw\\n' > publisher.password; printf 'wrong\\n' > wrong.password\n");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    SEtcdTls tls;
    tls.ca = dir + "/ca.crt";
    tls.serverCert = dir + "/server.crt";
    tls.serverKey = dir + "/server.key";
    tls.clientCertAuth = true;
    s_cluster = std::make_unique<CEtcdCluster>(dir, 1, tls);
    // Must be set before Start: its wait connects with a copy of Admin(), and a member that
    // demands client certificates would turn it away until the deadline passes.
    s_cluster->Admin().cert = dir + "/client.crt";
    s_cluster->Admin().key = dir + "/client.key";
    ASSERT_TRUE(s_cluster->Start(problem)) << problem;
    // The roles as docs/fleet.md sets them up, through etcdctl (gRPC).
    const std::string etcdctl = "ETCDCTL_API=3 etcdctl --endpoints " + s_cluster->Endpoint(0) +
                                " --cacert ca.crt --cert client.crt --key client.key ";
    // The order matters. A role must exist before it is granted, and etcd wants a root user with
    // the root role before it enables authentication. Enabling comes last because these commands
    // name no user and would be refused afterwards.
    const ProcessResult roles = runner.Shell(
        etcdctl + "user add root --new-user-password=root-pw\n" + etcdctl +
        "user grant-role root root\n" + etcdctl + "role add orvane-follower\n" + etcdctl +
        "role grant-permission orvane-follower read /orvane/scopes/ --prefix\n" + etcdctl +
        "role grant-permission orvane-follower readwrite /orvane/machines/ --prefix\n" + etcdctl +
        "role add orvane-publisher\n" + etcdctl +
        "role grant-permission orvane-publisher readwrite /orvane/scopes/ --prefix\n" + etcdctl +
        "role grant-permission orvane-publisher read /orvane/machines/ --prefix\n" + etcdctl +
        "user add follower --new-user-password=follower-pw\n" + etcdctl +
        "user grant-role follower orvane-follower\n" + etcdctl +
        "user add publisher --new-user-password=publisher-pw\n" + etcdctl +
        "user grant-role publisher orvane-publisher\n" + etcdctl + "auth enable\n");
    ASSERT_EQ(roles.exitCode, 0) << roles.out << roles.err;
    // Root exists only from here on, so the wait inside Start had to run without a user.
    s_cluster->Admin().user = "root";
    s_cluster->Admin().password = "root-pw";
  }
  static void TearDownTestSuite() {
    // The cluster goes first: its destructor kills the member, whose data and log lie in the
    // store's folder.
    s_cluster.reset();
    s_store.reset();
  }

  static std::string File(const std::string& name) { return s_store->File(name); }
  // orvane-ctl fleet ... as user (with password file user.password), with or without the
  // client certificate.
  static ProcessResult Fleet(std::vector<std::string> args, const std::string& user,
                             const std::string& password, bool certificate = true) {
    // The caller's words follow the program name and the connection options come last, so
    // {"status"} becomes orvane-ctl fleet status --endpoints and so on.
    args.insert(args.begin(), {BuildPath("bin/orvane-ctl"), "fleet"});
    // The password argument is the stem of a file name, not the password itself. Kept apart from
    // the user, it lets a test pair publisher with wrong.password.
    for (const std::string& arg :
         {std::string("--endpoints"), s_cluster->Endpoint(0), std::string("--cacert"),
          File("ca.crt"), std::string("--user"), user, std::string("--password-file"),
          File(password + ".password")})
      args.push_back(arg);
    if (certificate)
      for (const std::string& arg :
           {std::string("--cert"), File("client.crt"), std::string("--key"), File("client.key")})
        args.push_back(arg);
    return ProcessRunner().Run(args);
  }
  static std::string Settings(int level) {
    // One file per level: 33 writes level-33.reg with dword:00000021. Tests that read settings
    // back search for this hexadecimal form, so a changed level needs its search text changed too.
    const std::string path = File("level-" + std::to_string(level) + ".reg");
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(level));
    files::WriteFile(
        path,
        std::string("Windows Registry Editor Version 5.00\n\n[") + kRoot +
            "\\Applications Settings\\Fleet]\n\"OutputLoggerType\"=dword:00000004\n\n[" + kRoot +
            "\\Applications Settings\\Fleet\\probe]\n\"DefaultLogLevel\"=dword:" + hex + "\n");
    return path;
  }

  static std::unique_ptr<TempStore> s_store;
  static std::unique_ptr<CEtcdCluster> s_cluster;
};

std::unique_ptr<TempStore> FleetAccessTest::s_store;
std::unique_ptr<CEtcdCluster> FleetAccessTest::s_cluster;

TEST_F(FleetAccessTest, AFollowerWithReadAccessFollowsWhatThePublisherPublishes) {
  ASSERT_TRUE(s_cluster);
  CFleetMachine machine("a1", {"web"}, s_store->Directory());
  // Set before Start, which keeps endpoints that are already there and so ignores its empty
  // argument.
  machine.SetEndpoints(s_cluster->Endpoint(0));
  ASSERT_TRUE(machine.Start(File("template.db"), ""));
  // Start launches the follower without certificate or user, which this cluster refuses, so it is
  // launched here with both.
  ASSERT_TRUE(machine.StartFollower({"--cacert", File("ca.crt"), "--cert", File("client.crt"),
                                     "--key", File("client.key"), "--user", "follower",
                                     "--password-file", File("follower.password")}));
  const ProcessResult published =
      Fleet({"apply", Settings(33), "--scope", "all"}, "publisher", "publisher");
  // Exit code 3 is what a published apply gives here; 0 would fail the test too.
  ASSERT_EQ(published.exitCode, 3) << published.err;
  EXPECT_TRUE(WaitForLevel({&machine}, 33, 10000)) << machine.FollowerLog();
  // The machine's record shows that the follower's role may also write under /orvane/machines/,
  // and reading it uses the publisher's read permission there.
  EXPECT_TRUE(WaitUntil(10000, [] {
    return Fleet({"status"}, "publisher", "publisher").out.find("machine a1 (groups web)") !=
           std::string::npos;
  }));
}

TEST_F(FleetAccessTest, AFollowersCredentialsCannotPublish) {
  ASSERT_TRUE(s_cluster);
  // Gives the scope a known value that the refused apply must leave alone. The result is not
  // checked here, but the search for level 31 at the end fails if nothing was published.
  Fleet({"apply", Settings(31), "--scope", "group:web"}, "publisher", "publisher");
  const ProcessResult refused =
      Fleet({"apply", Settings(44), "--scope", "group:web"}, "follower", "follower");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("permission denied"), std::string::npos) << refused.err;
  const ProcessResult raise =
      Fleet({"raise", "Fleet", "44", "--for", "1m", "--scope", "all"}, "follower", "follower");
  EXPECT_EQ(raise.exitCode, 1);
  // Read with the follower's own credentials, so this also proves that the role can read scopes.
  // Level 31 is 1f; had the refused apply gone through, 44 would show as 2c.
  const ProcessResult kept = Fleet({"get", "--scope", "group:web"}, "follower", "follower");
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_NE(kept.out.find("dword:0000001f"), std::string::npos) << kept.out;
}

TEST_F(FleetAccessTest, WithoutItsCertificateOrItsPasswordAToolReadsNothing) {
  ASSERT_TRUE(s_cluster);
  // The password is right here, so only the missing certificate can be the cause. The empty output
  // shows that no part of the status was printed before the failure.
  const ProcessResult noCertificate = Fleet({"status"}, "publisher", "publisher", false);
  EXPECT_EQ(noCertificate.exitCode, 1);
  EXPECT_EQ(noCertificate.out, "");
  // With the certificate present the connection is made, and it is etcd's check of the password
  // that fails.
  const ProcessResult wrong = Fleet({"status"}, "publisher", "wrong");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.err.find("authentication failed"), std::string::npos) << wrong.err;
}

TEST_F(FleetAccessTest, AFileWithAFindingIsRefusedWholeAndABadScopeIsUsage) {
  ASSERT_TRUE(s_cluster);
  // Level 32 (hexadecimal 20) is the state that must survive. Only exit code 1, the code of a
  // refusal, stops the test here.
  ASSERT_NE(
      Fleet({"apply", Settings(32), "--scope", "group:db"}, "publisher", "publisher").exitCode, 1);
  const std::string file = File("finding.reg");
  // The fourth line of this file is a valid setting and the fifth has a misspelt name. The good
  // line is there to show that it is not published on its own.
  files::WriteFile(file, std::string("Windows Registry Editor Version 5.00\n\n[") + kRoot +
                             "\\Applications Settings\\Fleet]\n\"DefaultLogLevel\"=dword:00000014\n"
                             "\"OutputLoggerTipe\"=dword:00000001\n");
  const ProcessResult refused =
      Fleet({"apply", file, "--scope", "group:db"}, "publisher", "publisher");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find(file + ":5: "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("refused whole; nothing published"), std::string::npos) << refused.err;
  const ProcessResult kept = Fleet({"get", "--scope", "group:db"}, "publisher", "publisher");
  // Both halves are needed: the old level 20 (hexadecimal) is still there, and the valid line's 14
  // did not slip in beside it.
  EXPECT_NE(kept.out.find("dword:00000020"), std::string::npos) << kept.out;
  EXPECT_EQ(kept.out.find("DefaultLogLevel\"=dword:00000014"), std::string::npos) << kept.out;
  // An unknown word, a group name with a slash and a machine without a name. Each gives 2,
  // distinct from the 1 of a refused request.
  for (const char* scope : {"everyone", "group:a/b", "machine:"})
    EXPECT_EQ(Fleet({"get", "--scope", scope}, "publisher", "publisher").exitCode, 2) << scope;
}

}  // namespace
