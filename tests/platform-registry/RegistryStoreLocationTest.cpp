// Where the store is and who may change it: the modes of what the platform makes, the stores
// a process refuses, and the variables a setuid program ignores.
#include <gtest/gtest.h>
#include <orvane/platform/RegistryStoreInfo.h>
#include <orvane/platform/registry.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform-registry/AsAnotherUser.h"
#include "platform-registry/RegistryTestHelpers.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

// These tests check which registry stores a process agrees to use and which permissions it gives
// the ones it makes. They point ORVANE_REGISTRY at a path, make registry calls, and then look at
// file modes, return codes or the refusal text. That variable is shared by the whole process, so
// tests that visit several stores switch back to the fixture's own. Checks that need another user
// run in a child process, because root cannot be regained once setuid has given it up.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  // The mask 07777 keeps the setuid, setgid and sticky bits as well, so 01755 would not pass for
  // 0755. A path that cannot be examined gives 0, which differs from every mode expected below.
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// This only changes the environment; a store is opened or let go no earlier than the next registry
// call.
void UseStore(const std::string& path) { setenv("ORVANE_REGISTRY", path.c_str(), 1); }

std::string Refusal() {
  char reason[4096] = "";
  const DWORD length = OrvaneRegGetStoreRefusal(reason, sizeof reason);
  // The buffer holds 4096 bytes, so a length of 4095 is the longest taken as text; anything longer
  // must not be used to read from the buffer.
  return length < sizeof reason ? std::string(reason, length) : "(too long)";
}

class RegistryStoreLocationTest : public ::testing::Test {
 protected:
  TempStore m_store;
};

TEST_F(RegistryStoreLocationTest, FoldersAndFilesGetFixedModesWhateverTheUmask) {
  // Under 0077 a plain mkdir with 0755 would give 0700, and under 0000 a file created with 0666
  // would keep it, so equal results in all three passes cannot come from the umask.
  for (const mode_t mask : {0000, 0077, 0022}) {
    SCOPED_TRACE(mask);
    // The mask is printed in decimal: 0077 makes the folder umask63 and 0022 makes umask18. Each
    // pass thus starts with neither folder of the path in place.
    const std::string top = m_store.File("umask" + std::to_string(mask));
    const std::string path = top + "/a/registry.db";
    const mode_t previous = umask(mask);
    UseStore(path);
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Made");
    EXPECT_EQ(SetDword(key, "V", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    // The umask belongs to the whole process, so it is put back before anything else creates
    // files.
    umask(previous);
    EXPECT_EQ(ModeOf(top), 0755u);
    EXPECT_EQ(ModeOf(top + "/a"), 0755u);
    EXPECT_EQ(ModeOf(path), 0644u);
    // The store's log and index (WAL mode) take the store's mode.
    EXPECT_EQ(ModeOf(path + "-wal"), 0644u);
    EXPECT_EQ(ModeOf(path + "-shm"), 0644u);
  }
}

// One row of the table below. The loop calls prepare only after making the row's own folder, so
// one row's changes of owner or mode do not reach another's store.
struct SHostileStore {
  const char* label;
  // Prepares a store in the row's folder; returns the path the process is given.
  std::function<std::string(const std::string& folder)> prepare;
  const char* reason;  // part of the refusal; "" when the store is used
};

TEST_F(RegistryStoreLocationTest, RootRefusesAStoreAnotherUserCanChange) {
  if (geteuid() != 0) GTEST_SKIP() << "the refusal is a root process's";
  // A store of root's at folder/registry.db, closed again so that the row's change is seen.
  const auto made = [&](const std::string& folder) {
    const std::string path = folder + "/registry.db";
    UseStore(path);
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Kept"));
    UseStore(m_store.Path());
    // The answer does not matter here: the call makes the process turn to the fixture's store, so
    // the row's store is opened afresh later.
    Exists(HKEY_LOCAL_MACHINE, "Software");
    return path;
  };
  const auto mine = [](const std::string& path) {
    return chown(path.c_str(), kNobody, kNobody) == 0;
  };
  const SHostileStore rows[] = {
      {"root's, in root's folders", made, ""},
      {"its folder another user's",
       [&](const std::string& f) {
         const std::string path = made(f);
         mine(f);
         return path;
       },
       "belongs to user 65534"},
      {"the file another user's",
       [&](const std::string& f) {
         const std::string path = made(f);
         mine(path);
         return path;
       },
       "registry.db belongs to user 65534"},
      {"the file writable by all",
       [&](const std::string& f) {
         const std::string path = made(f);
         chmod(path.c_str(), 0666);
         return path;
       },
       "registry.db is writable by all users"},
      {"its folder writable by its group",
       [&](const std::string& f) {
         const std::string path = made(f);
         chmod(f.c_str(), 0775);
         return path;
       },
       "is writable by its group"},
      {"its folder sticky and writable by all",
       [&](const std::string& f) {
         const std::string path = made(f);
         // The sticky bit keeps others from removing or renaming root's files, but not from adding
         // new ones beside them; the folder is expected to be refused all the same.
         chmod(f.c_str(), 01777);
         return path;
       },
       "is writable by all users"},
      {"its -wal file another user's",
       [&](const std::string& f) {
         const std::string path = made(f);
         // Writing the file here means the row does not depend on whether closing the store left
         // one behind.
         files::WriteFile(path + "-wal", "");
         mine(path + "-wal");
         return path;
       },
       "registry.db-wal belongs to user 65534"},
      {"not made yet, below a folder of another user's",
       [&](const std::string& f) {
         mkdir((f + "/theirs").c_str(), 0755);
         mine(f + "/theirs");
         // Neither sub nor the store exists, so the refusal has to come from the nearest folder
         // above that does.
         return f + "/theirs/sub/registry.db";
       },
       "theirs belongs to user 65534"},
      {"a link that leads into a folder of another user's",
       [&](const std::string& f) {
         mkdir((f + "/theirs").c_str(), 0755);
         const std::string path = made(f + "/theirs");
         mine(f + "/theirs");
         // The link itself lies in root's folder; the refusal must name the folder it leads to.
         EXPECT_EQ(symlink(path.c_str(), (f + "/link.db").c_str()), 0);
         return f + "/link.db";
       },
       "theirs belongs to user 65534"},
      {"a link, in a folder all users can write, to a store of root's",
       [&](const std::string& f) {
         // The store goes into the sibling folder, which stays at 0755, so opening up f changes
         // only the place where the link lies.
         const std::string path = made(f + "-target");
         chmod(f.c_str(), 0777);
         EXPECT_EQ(symlink(path.c_str(), (f + "/link.db").c_str()), 0);
         return f + "/link.db";
       },
       ""},
  };
  int index = 0;
  for (const SHostileStore& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string folder = m_store.File("row" + std::to_string(index++));
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    mkdir((folder + "-target").c_str(), 0755);
    UseStore(row.prepare(folder));
    // Read after the row's change but before the first registry call, so the comparison at the end
    // shows whether refused calls altered the file.
    const std::string before = files::ReadFile(folder + "/registry.db");
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kept", 0, KEY_READ, &key);
    RegCloseKey(key);
    if (*row.reason == '\0') {
      EXPECT_EQ(rc, ERROR_SUCCESS);
      EXPECT_EQ(Refusal(), "");
      continue;
    }
    EXPECT_EQ(rc, ERROR_CANTREAD);
    EXPECT_NE(Refusal().find(row.reason), std::string::npos) << Refusal();
    // This writes to a predefined key, which needs no earlier open, so the error is the write's
    // own and not that of a missing handle.
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "V", 1), ERROR_CANTREAD);
    EXPECT_EQ(files::ReadFile(folder + "/registry.db"), before);
  }
  // A refusal must not stick to the process: once the variable names the fixture's store again,
  // calls work.
  UseStore(m_store.Path());
  ASSERT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software"));
}

// The same rule for a process of nobody's: a store of its own, or root's, serves it; one
// that daemon owns or may write, or whose -wal file daemon owns, is refused.
TEST_F(RegistryStoreLocationTest, EveryUserRefusesAStoreAnotherUserCanChange) {
  if (!CanRunAsAnotherUser()) GTEST_SKIP() << "needs root to run as another user";
  // A third user is needed, since a process of nobody's accepts both its own stores and root's.
  constexpr uid_t kDaemon = 1;
  ASSERT_EQ(chmod(m_store.Directory().c_str(), 0755), 0);
  // A store of root's in a folder of its own, given to owner with its folder.
  const auto made = [&](const std::string& name, uid_t owner) {
    const std::string folder = m_store.File(name);
    const std::string path = folder + "/registry.db";
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
    UseStore(path);
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Kept"));
    UseStore(m_store.Path());
    Exists(HKEY_LOCAL_MACHINE, "Software");
    // The side files change hands too. They must still exist after the store was let go, as chown
    // fails on a missing path.
    for (const std::string& part : {folder, path, path + "-wal", path + "-shm"})
      EXPECT_EQ(chown(part.c_str(), owner, owner), 0) << part;
    return path;
  };
  // All these stores are made while the table is filled, still as root; the child could not change
  // their owners after dropping to nobody.
  const struct {
    const char* label;
    std::string path;
    std::string reason;  // part of the refusal; "" when the store is used
  } rows[] = {
      {"its own", made("own", kNobody), ""},
      {"root's", made("roots", 0), ""},
      {"daemon's", made("daemons", kDaemon), "daemons belongs to user 1"},
      {"its own, writable by all",
       [&] {
         const std::string path = made("open", kNobody);
         chmod(path.c_str(), 0666);
         return path;
       }(),
       "registry.db is writable by all users"},
      {"its own, with daemon's -wal file",
       [&] {
         const std::string path = made("planted-wal", kNobody);
         EXPECT_EQ(chown((path + "-wal").c_str(), kDaemon, kDaemon), 0);
         return path;
       }(),
       "registry.db-wal belongs to user 1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    UseStore(row.path);
    // The child reports by returning text, because a failed EXPECT there would not be recorded in
    // the parent's test run.
    const child::Outcome outcome = RunAsNobody([&]() -> std::string {
      HKEY key = nullptr;
      const LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kept", 0, KEY_READ, &key);
      RegCloseKey(key);
      if (row.reason.empty())
        return rc == ERROR_SUCCESS && Refusal().empty() ? "" : "refused: " + Refusal();
      if (rc != ERROR_CANTREAD) return "open: " + std::to_string(rc);
      return Refusal().find(row.reason) != std::string::npos ? "" : "refusal: " + Refusal();
    });
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
  }
  UseStore(m_store.Path());
}

TEST_F(RegistryStoreLocationTest, AnotherUserUsesAStoreOfTheirOwn) {
  if (!CanRunAsAnotherUser()) GTEST_SKIP() << "needs root to run as another user";
  const std::string folder = m_store.File("theirs");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(m_store.Directory().c_str(), 0755), 0);
  // The parent makes no registry call on this path, so the store file is first created by nobody's
  // process.
  UseStore(folder + "/registry.db");
  const child::Outcome outcome = RunAsNobody([] {
    HKEY key = nullptr;
    const LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Mine", 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? "" : "create: " + std::to_string(rc);
  });
  EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
}

// A copy of the probe, setuid root or not, run by nobody with the variables pointing away.
std::string ProbeAsNobody(const std::string& folder, bool setuidRoot) {
  const std::string probe = folder + (setuidRoot ? "/probe-setuid" : "/probe");
  std::filesystem::copy_file(child::BuildPath("tests/store-path-probe"), probe);
  // Root made the copy and owns it, so with 04755 it runs with effective user 0 while its real
  // user stays nobody.
  chmod(probe.c_str(), setuidRoot ? 04755 : 0755);
  const std::string output = folder + (setuidRoot ? "/setuid.out" : "/plain.out");
  const child::Outcome outcome = child::RunInChild(
      [&]() -> int {
        // The groups go first: after setuid the process no longer has the right to change them.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return 3;
        setenv("ORVANE_REGISTRY", "/tmp/the-callers-store.db", 1);
        setenv("XDG_DATA_HOME", "/tmp/the-callers-data", 1);
        setenv("HOME", "/tmp/the-callers-home", 1);
        // Standard output stays redirected across execl. The exit codes tell which step failed: 3
        // dropping root, 4 opening the output, 5 starting the probe.
        if (!freopen(output.c_str(), "w", stdout)) return 4;
        execl(probe.c_str(), probe.c_str(), static_cast<char*>(nullptr));
        return 5;
      },
      30);
  // A failure comes back as text that matches no expected path, so the caller's comparison prints
  // it.
  return outcome.ExitedWith(0) ? files::ReadFile(output) : "failed: " + outcome.Describe();
}

TEST_F(RegistryStoreLocationTest, SetuidProgramIgnoresItsCallersStoreVariables) {
  if (!CanRunAsAnotherUser()) GTEST_SKIP() << "needs root to make a setuid program";
  struct statvfs mount;
  // On a nosuid mount the kernel ignores the setuid bit, and the second probe would run as plain
  // nobody.
  if (statvfs(m_store.Directory().c_str(), &mount) == 0 && (mount.f_flag & ST_NOSUID))
    GTEST_SKIP() << m_store.Directory() << " is on a nosuid mount";
  ASSERT_EQ(chmod(m_store.Directory().c_str(), 0777), 0);  // nobody writes the outputs
  const passwd* root = getpwuid(0);
  ASSERT_NE(root, nullptr);
  // The plain copy shows that the variables do reach the probe; without it, the next result could
  // merely mean they were never passed on.
  EXPECT_EQ(ProbeAsNobody(m_store.Directory(), false), "/tmp/the-callers-store.db\n");
  EXPECT_EQ(ProbeAsNobody(m_store.Directory(), true),
            std::string(root->pw_dir) + "/.local/share/orvane/registry.db\n");
}

}  // namespace
