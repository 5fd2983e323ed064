// What another user of the machine can plant for a logging process, tried by the users
// themselves (nobody plants; root and daemon log, as services would): a file at the output
// path, and a store with a server library of their own. Each is refused, and the process
// and the tools say why.
#include <orvane/orvane.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CtlFixture.h"
#include "support/AnotherUser.h"
#include "support/Files.h"
#include "support/Settings.h"

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The block that status prints for one process, "" when it lists none.
std::string BlockOf(const std::string& out, pid_t pid) {
  const size_t begin = out.find("process " + std::to_string(pid) + " ");
  if (begin == std::string::npos) return "";
  const size_t end = out.find("\n\n", begin);
  return out.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

class AnotherUserTest : public CtlFixture {
 protected:
  void SetUp() override {
    if (!anotheruser::Possible()) GTEST_SKIP() << "needs root to act as other users";
    // The test's store stands for the package's: root's, and readable by every user.
    ASSERT_EQ(chmod(m_store.Store().Directory().c_str(), 0755), 0);
  }

  // A folder of user's in the test's folder (mode 0755).
  std::string FolderOf(const std::string& user, const std::string& name) {
    const std::string folder = File(name);
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_TRUE(anotheruser::GiveTo(user, folder));
    return folder;
  }
  // "secret\n" in a file of user's, which only that user may read and write.
  std::string SecretOf(const std::string& user, const std::string& path) {
    files::WriteFile(path, "secret\n");
    EXPECT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_TRUE(anotheruser::GiveTo(user, path));
    return path;
  }
  ProcessResult RunAs(const std::string& user, const std::vector<std::string>& argv,
                      const std::string& store) const {
    ProcessRunner runner;
    runner.SetEnv("ORVANE_REGISTRY", store);
    runner.SetEnv("ORVANE_TEST_PLANTED_PROOF", File("proofs/loaded"));
    return runner.Run(anotheruser::As(user, argv));
  }
};

// With fs.protected_hardlinks off (as some systems and containers have it), nobody links a
// file of root's or daemon's that only its owner may write into a folder of its own, or puts
// a file of its own in a folder all may write; the file output of a process of root's or of
// daemon's, told to empty its file, leaves such a file (writable by all) as it was, writes nothing
// into it, and status shows why. An ordinary file of the user's own is written as before.
TEST_F(AnotherUserTest, NoLoggingUserWritesAFileThatNobodyPlaced) {
  const std::string nobodys = FolderOf("nobody", "nobodys");
  const std::string daemons = FolderOf("daemon", "daemons");
  const std::string shared = File("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string rootsSecret = SecretOf("root", File("roots-secret"));
  const std::string daemonsSecret = SecretOf("daemon", daemons + "/secret");
  ASSERT_EQ(anotheruser::HardLink("nobody", rootsSecret, nobodys + "/root.log"), "");
  ASSERT_EQ(anotheruser::HardLink("nobody", daemonsSecret, nobodys + "/daemon.log"), "");
  const ProcessResult planted =
      RunAs("nobody", {"/bin/sh", "-c", "umask 0; echo secret > \"$0\"", shared + "/daemon.log"},
            StorePath());
  ASSERT_EQ(planted.exitCode, 0) << planted.err;
  const std::string ordinary = SecretOf("daemon", daemons + "/ordinary.log");

  const std::string hardLink = "a file with more than one link, which another user could have made";
  const std::string theirs = "a file of another user in a folder that other users may change";
  const struct {
    const char* application;
    const char* user;
    std::string path;
    std::string secret;   // the file the path leads to
    std::string refusal;  // "" when the file is written
  } cases[] = {
      {"RootsLink", "", nobodys + "/root.log", rootsSecret, hardLink},
      {"DaemonsLink", "daemon", nobodys + "/daemon.log", daemonsSecret, hardLink},
      {"NobodysFile", "daemon", shared + "/daemon.log", shared + "/daemon.log", theirs},
      {"Ordinary", "daemon", ordinary, ordinary, ""},
  };
  settings::SetDword(settings::kRoot, "TruncateOutputFile", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.application);
    const std::string key = settings::ApplicationKey(c.application);
    settings::SetDword(key, "OutputLoggerType", 3);
    settings::SetString(key, "OutputFilename", c.path);
    RunningLog log({"-a", c.application, "-m", "m", "-l", "Error"},
                   File(std::string(c.application) + ".out"), c.user);
    std::string block;
    ASSERT_TRUE(Eventually([&] {
      block = BlockOf(Ctl({"status", "--app", c.application}).out, log.Pid());
      return !block.empty();
    })) << block;
    log.Send("a line");
    if (c.refusal.empty()) {
      EXPECT_EQ(block.find("last error"), std::string::npos) << block;
      EXPECT_TRUE(Eventually([&] {
        return files::ReadFile(c.path).find("a line") != std::string::npos;
      })) << files::ReadFile(c.path);
      EXPECT_EQ(files::ReadFile(c.path).find("secret"), std::string::npos) << "not emptied";
      continue;
    }
    EXPECT_NE(block.find("  last error   open " + c.path + ": " + c.refusal), std::string::npos)
        << block;
    log.Kill(SIGTERM);
    EXPECT_EQ(files::ReadFile(c.secret), "secret\n");
  }
}

// nobody makes a store in a folder of its own inside a folder all may write, registers
// Orvane in it, and points its server at a library of its own; daemon, with ORVANE_REGISTRY
// naming that store, neither loads the library (which leaves a mark when loaded) nor reads
// the store, and its tools say why. The store every user shares, root's, and a store of
// daemon's own serve daemon as before.
TEST_F(AnotherUserTest, NoUserUsesAStoreAnotherUserCanChange) {
  const std::string shared = File("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string proofs = File("proofs");
  ASSERT_EQ(mkdir(proofs.c_str(), 0755), 0);
  ASSERT_EQ(chmod(proofs.c_str(), 0777), 0);
  const std::string nobodys = shared + "/nobodys";
  const std::string nobodysStore = nobodys + "/registry.db";
  const std::string library = nobodys + "/liborvane.so";
  const std::string server =
      "HKLM\\Software\\Classes\\" + settings::ClassKey(CLSID_OrvaneLogger) + "\\InprocServer32";
  for (const std::vector<std::string>& step :
       {std::vector<std::string>{"/bin/mkdir", "-m", "0755", nobodys},
        {"/bin/cp", PLANTED_SERVER, library},
        {BuildPath("bin/orvane-regsvr"), "/s", BuildPath("lib/liborvane.so")},
        {BuildPath("bin/orvane-reg"), "add", server, "/ve", "/d", library, "/f"},
        {BuildPath("bin/orvane-reg"), "add", server, "/ve", "/d", library, "/f"}}) {
    const ProcessResult done = RunAs("nobody", step, nobodysStore);
    ASSERT_EQ(done.exitCode, 0) << step[0] << ": " << done.err;
  }
  const std::string daemons = File("daemons");
  ASSERT_EQ(mkdir(daemons.c_str(), 0755), 0);
  ASSERT_TRUE(anotheruser::GiveTo("daemon", daemons));
  const std::string daemonsStore = daemons + "/registry.db";
  const ProcessResult registered =
      RunAs("daemon", {BuildPath("bin/orvane-regsvr"), "/s", BuildPath("lib/liborvane.so")},
            daemonsStore);
  ASSERT_EQ(registered.exitCode, 0) << registered.err;
  // Lines to the console in every store, so that none reaches the machine's system log.
  const std::vector<std::string> console = {BuildPath("bin/orvane-reg"),
                                            "add",
                                            "HKLM\\" + settings::ApplicationKey("Billing"),
                                            "/v",
                                            "OutputLoggerType",
                                            "/t",
                                            "REG_DWORD",
                                            "/d",
                                            "1",
                                            "/f"};
  for (const auto& [user, store] : {std::pair{"nobody", nobodysStore}, {"daemon", daemonsStore}}) {
    const ProcessResult added = RunAs(user, console, store);
    ASSERT_EQ(added.exitCode, 0) << added.err;
  }
  settings::SetDword(settings::ApplicationKey("Billing"), "OutputLoggerType", 1);
  const std::vector<std::string> log = {
      BuildPath("bin/orvane-log"), "-a", "Billing", "-m", "netio", "-l", "Error", "a line"};

  const ProcessResult planted = RunAs("daemon", log, nobodysStore);
  EXPECT_FALSE(Exists(File("proofs/loaded"))) << "daemon loaded nobody's library";
  const std::string why = "The registry store is refused: " + nobodys + " belongs to user " +
                          std::to_string(anotheruser::Uid("nobody")) +
                          ". A process uses only a store that no user but root and its own "
                          "can change";
  EXPECT_EQ(planted.exitCode, 1);
  EXPECT_NE(planted.err.find("orvane-log: " + why), std::string::npos) << planted.err;
  EXPECT_NE(planted.err.find("error 0x80040150"), std::string::npos) << planted.err;  // status()
  const ProcessResult query =
      RunAs("daemon", {BuildPath("bin/orvane-reg"), "query", server}, nobodysStore);
  EXPECT_EQ(query.exitCode, 1);
  EXPECT_NE(query.err.find("ERROR: " + why), std::string::npos) << query.err;
  EXPECT_NE(query.err.find("in the store " + nobodysStore + ")"), std::string::npos) << query.err;

  for (const std::string& store : {StorePath(), daemonsStore}) {
    SCOPED_TRACE(store);
    const ProcessResult used = RunAs("daemon", log, store);
    EXPECT_EQ(used.exitCode, 0) << used.err;
    EXPECT_NE(used.out.find("Billing(netio)] a line"), std::string::npos) << used.out << used.err;
  }
  EXPECT_FALSE(Exists(File("proofs/loaded")));
}

}  // namespace
