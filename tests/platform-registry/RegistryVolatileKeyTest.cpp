// Volatile keys last until the machine restarts: a restart is simulated by giving their
// rows the id of another boot, as a store kept over a restart holds them.
#include <gtest/gtest.h>
#include <orvane/platform/registry.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform-registry/AsAnotherUser.h"
#include "platform-registry/RegistryTestHelpers.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

// Runs sql on the store file directly; its first column of the first row, "error" on failure.
std::string OnTheFile(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  std::string result = "error";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_busy_timeout(db, 5000) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    if (step == SQLITE_DONE) result = "";
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

const char kBootIdPath[] = "/proc/sys/kernel/random/boot_id";
// Exit codes of a child that could not make its namespace.
constexpr int kNoNamespace = 90;
constexpr int kNoExec = 91;

// Runs a program in a mount namespace of its own, where the boot id reads as the file
// bootIdFile does.
child::Outcome RunWhereTheBootIdReads(const std::string& bootIdFile,
                                      const std::vector<std::string>& argv) {
  return child::RunInChild(
      [&]() -> int {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(bootIdFile.c_str(), kBootIdPath, nullptr, MS_BIND, nullptr) != 0)
          return kNoNamespace;
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        return kNoExec;
      },
      60);
}

class RegistryVolatileKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vol", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "V", 1), ERROR_SUCCESS);
    HKEY child = nullptr;
    ASSERT_EQ(RegCreateKeyExA(key, "Child", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &child, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(child);
    RegCloseKey(key);
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Kept"));
  }

  // The process opens its store again, as a new process would.
  void Reopen() {
    setenv("ORVANE_REGISTRY", m_store.File("elsewhere.db").c_str(), 1);
    Exists(HKEY_LOCAL_MACHINE, "Software");
    setenv("ORVANE_REGISTRY", m_store.Path().c_str(), 1);
  }

  void Restart() {
    ASSERT_EQ(OnTheFile(m_store.Path(),
                        "UPDATE keys SET boot = 'an-earlier-boot' WHERE boot IS NOT NULL"),
              "");
  }

  TempStore m_store;
};

TEST_F(RegistryVolatileKeyTest, VolatileKeysLastUntilTheMachineRestarts) {
  Reopen();
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Vol\\Child"));

  Restart();
  Reopen();
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Vol"));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Kept"));
  // Gone from the file, values and all.
  EXPECT_EQ(OnTheFile(m_store.Path(), "SELECT count(*) FROM keys WHERE boot IS NOT NULL"), "0");
  EXPECT_EQ(OnTheFile(m_store.Path(), "SELECT count(*) FROM vals WHERE name = 'V'"), "0");
  // And the name is free again, for a key of either kind.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Vol\\Child"));
}

// A process that cannot read the boot id (it reads empty, or as something else than an id)
// cannot tell this boot's keys from an earlier one's: its first write drops none of them,
// and it sees them all. A process that knows the boot drops only the earlier boot's.
TEST_F(RegistryVolatileKeyTest, AProcessWithoutTheBootIdDropsNoVolatileKey) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
  const std::string reg = child::BuildPath("bin/orvane-reg");
  const std::string bootIdFile = m_store.File("boot_id");
  for (const char* bootId : {"", "not a boot id\n"}) {
    SCOPED_TRACE(std::string("boot id reads \"") + bootId + "\"");
    std::ofstream(bootIdFile, std::ios::trunc) << bootId;
    const child::Outcome wrote =
        RunWhereTheBootIdReads(bootIdFile, {reg, "add", "HKLM\\Software\\Written", "/f"});
    if (wrote.ExitedWith(kNoNamespace)) GTEST_SKIP() << "no mount namespace here";
    EXPECT_TRUE(wrote.ExitedWith(0)) << wrote.Describe();
    EXPECT_EQ(OnTheFile(m_store.Path(), "SELECT count(*) FROM keys WHERE boot IS NOT NULL"), "2");
    const child::Outcome found =
        RunWhereTheBootIdReads(bootIdFile, {reg, "query", "HKLM\\Software\\Vol\\Child"});
    EXPECT_TRUE(found.ExitedWith(0)) << found.Describe();
  }
  Reopen();
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Vol\\Child"));

  // Keys of an earlier boot are kept too, until a process that knows the boot comes.
  Restart();
  std::ofstream(bootIdFile, std::ios::trunc) << "";
  EXPECT_TRUE(RunWhereTheBootIdReads(bootIdFile, {reg, "add", "HKLM\\Software\\Written", "/f"})
                  .ExitedWith(0));
  EXPECT_EQ(OnTheFile(m_store.Path(), "SELECT count(*) FROM keys WHERE boot IS NOT NULL"), "2");
  Reopen();
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Vol"));
}

TEST_F(RegistryVolatileKeyTest, ReaderThatMayNotWritePassesOverAnEarlierBootsKeys) {
  if (!CanRunAsAnotherUser()) GTEST_SKIP() << "needs root to run a reader as another user";
  Restart();
  ASSERT_EQ(chmod(m_store.Directory().c_str(), 0755), 0);
  ASSERT_EQ(chmod(m_store.Path().c_str(), 0644), 0);
  const child::Outcome outcome = RunAsNobody([] {
    std::string failures;
    if (Exists(HKEY_LOCAL_MACHINE, "Software\\Vol")) failures += "Vol opens; ";
    HKEY software = nullptr;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &software);
    for (const std::string& name : SubkeyNames(software))
      if (name == "Vol") failures += "Vol is listed; ";
    RegCloseKey(software);
    if (!Exists(HKEY_LOCAL_MACHINE, "Software\\Kept")) failures += "Kept is gone; ";
    return failures;
  });
  EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
  EXPECT_EQ(OnTheFile(m_store.Path(), "SELECT count(*) FROM keys WHERE boot IS NOT NULL"), "2");
}

}  // namespace
