// The store file: creation, damaged and foreign files, read-only stores, another process's
// long write, and a file deleted or replaced while the process has it open.
#include <gtest/gtest.h>
#include <orvane/platform/RegistryStoreInfo.h>
#include <orvane/platform/registry.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform-registry/RegistryTestHelpers.h"
#include "support/Files.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

// Runs registry calls against store files that the tests create, damage, lock, unlink and rename,
// and checks both the result codes and the bytes on disk. ORVANE_REGISTRY picks the file: a test
// changes it in the middle of its run, and the next registry call goes to the new path. Switching
// away and making one call is also how a test gets this process off a file. Checks that need a
// second process fork a child, which reports through its exit status.
bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Fills the current store with enough keys to span many pages.
void Populate(int keys) {
  HKEY root = Create(HKEY_LOCAL_MACHINE, "Software\\Fill");
  for (int i = 0; i < keys; ++i) {
    const std::string name = "Key" + std::to_string(i);
    HKEY key = Create(root, name.c_str());
    // Key 27 gets 200 times 'b', as 27 % 26 is 1. A failed ASSERT leaves Populate only, so the
    // calling test goes on.
    ASSERT_EQ(SetString(key, "Text", std::string(200, static_cast<char>('a' + i % 26))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  RegCloseKey(root);
}

// Either code passes, so the damage cases do not pin down which of the two a given kind of damage
// yields.
bool IsStoreError(LONG rc) { return rc == ERROR_BADDB || rc == ERROR_REGISTRY_CORRUPT; }

class RegistryStoreFileTest : public ::testing::Test {
 protected:
  // Only the environment changes here; the file is opened, or made, by the registry call that
  // follows.
  void UseStore(const std::string& path) { setenv("ORVANE_REGISTRY", path.c_str(), 1); }

  TempStore m_store;
};

TEST_F(RegistryStoreFileTest, MissingFileIsCreatedWithItsFolders) {
  const std::string path = m_store.File("deep/er/registry.db");
  UseStore(path);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Made"));
  EXPECT_TRUE(FileExists(path));
  // Going to the fixture's store and back shows that the key was written to the file at path, not
  // to whichever store was in use before.
  UseStore(m_store.Path());
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Made"));  // another store
  UseStore(path);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Made"));
}

TEST_F(RegistryStoreFileTest, ToolsAreToldThePathWithoutTheStoreBeingMade) {
  const std::string path = m_store.File("named.db");
  UseStore(path);
  char small[4];
  // When the buffer is too small the result is the size needed with the terminating zero; when it
  // fits, the length without it. A 20-character path gives 21 here and 20 below.
  EXPECT_EQ(OrvaneRegGetStorePath(small, sizeof small), path.size() + 1);
  // Filled with 'x' so that the zero compared at the end must have been written by the call.
  std::string buffer(path.size() + 1, 'x');
  EXPECT_EQ(OrvaneRegGetStorePath(&buffer[0], static_cast<DWORD>(buffer.size())), path.size());
  EXPECT_EQ(buffer, path + '\0');
  EXPECT_FALSE(FileExists(path));
  const char* data = getenv("XDG_DATA_HOME");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string previousData = data != nullptr ? data : "";
  unsetenv("ORVANE_REGISTRY");
  setenv("XDG_DATA_HOME", m_store.Directory().c_str(), 1);
  buffer.assign(256, '\0');
  OrvaneRegGetStorePath(&buffer[0], static_cast<DWORD>(buffer.size()));
  // c_str() ends the comparison at the first zero, leaving out the unused rest of the 256 bytes.
  EXPECT_EQ(buffer.c_str(), m_store.Directory() + "/orvane/registry.db");
  // A variable that was unset must be unset again: setting it to an empty string would be a
  // different environment for later tests.
  if (data != nullptr)
    setenv("XDG_DATA_HOME", previousData.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  UseStore(m_store.Path());
}

TEST_F(RegistryStoreFileTest, DamagedOrForeignFilesFailAndAreLeftAsTheyWere) {
  UseStore(m_store.File("good.db"));
  Populate(150);
  const std::string good = files::ReadFile(m_store.File("good.db"));
  // The corruption below writes up to offset 12287, so the file must be longer than that; 16384
  // bytes are four blocks of 4096.
  ASSERT_GT(good.size(), 16384u);

  // A sound SQLite database that lacks the store's tables, so it can be refused only for its
  // content and not for damage.
  std::string foreign;
  {
    const std::string path = m_store.File("foreign-source.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    foreign = files::ReadFile(path);
  }
  std::string corruptPage = good;
  // Overwrites offsets 4196 to 12287 and leaves the start of the file, with SQLite's header, as it
  // was, so the file still looks like a database when opened. The cast keeps the low byte: 4196 *
  // 7 = 29372 gives 188.
  for (size_t i = 4096 + 100; i < 4096 * 3; ++i) corruptPage[i] = static_cast<char>(i * 7);

  // 60 bytes end inside SQLite's 100-byte header, while half the file keeps the header but lacks
  // pages that it counts.
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"text", "this is not a registry\n"},
      {"garbage", std::string(8192, '\x5a')},
      {"truncated header", good.substr(0, 60)},
      {"truncated pages", good.substr(0, good.size() / 2)},
      {"corrupt pages", corruptPage},
      {"another program's database", foreign},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new file name for each case keeps one case's state from reaching the next.
    const std::string path = m_store.File("damaged" + std::to_string(index++) + ".db");
    files::WriteFile(path, c.bytes);
    UseStore(path);
    HKEY key = nullptr;
    // Reading, creating, setting and deleting are all tried, since a write that got through would
    // show in the byte comparison below.
    EXPECT_PRED1(IsStoreError, Open(HKEY_LOCAL_MACHINE, "Software\\Fill", key));
    EXPECT_PRED1(IsStoreError, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0,
                                               KEY_ALL_ACCESS, nullptr, &key, nullptr));
    EXPECT_PRED1(IsStoreError, SetDword(HKEY_LOCAL_MACHINE, "V", 1));
    EXPECT_PRED1(IsStoreError, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Fill\\Key1"));
    EXPECT_EQ(files::ReadFile(path), c.bytes);
    // Reading a file marked for WAL mode makes its log and index beside it; nothing goes in
    // the log.
    EXPECT_FALSE(FileExists(path + "-journal"));
    EXPECT_EQ(files::ReadFile(path + "-wal"), "");
  }
}

// Runs the read-only checks; returns what went wrong, empty when nothing did.
std::string ReadOnlyChecks() {
  std::string failures;
  // Failures are gathered as text because the checks may run in a forked child, where a failed
  // EXPECT would not reach the parent's test result.
  auto check = [&](bool ok, const char* what) {
    if (!ok) failures += std::string(what) + "; ";
  };
  HKEY key = nullptr;
  check(Open(HKEY_LOCAL_MACHINE, "Software\\Kept", key, KEY_READ) == ERROR_SUCCESS, "open");
  DWORD value = 0;
  DWORD size = sizeof value;
  check(RegQueryValueExA(key, "V", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            value == 42,
        "read");
  RegCloseKey(key);
  DWORD disposition = 0;
  // Asking for full access to an existing key succeeds even here; the refusal comes with the first
  // change made through that key.
  check(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kept", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) == ERROR_SUCCESS &&
            disposition == REG_OPENED_EXISTING_KEY,
        "create of an existing key");
  check(SetDword(key, "V", 1) == ERROR_ACCESS_DENIED, "set");
  check(RegDeleteValueA(key, "V") == ERROR_ACCESS_DENIED, "delete value");
  RegCloseKey(key);
  check(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) == ERROR_ACCESS_DENIED,
        "create of a new key");
  return failures;
}

TEST_F(RegistryStoreFileTest, ReadOnlyStoreReadsAndRefusesWrites) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Kept");
  ASSERT_EQ(SetDword(key, "V", 42), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string before = files::ReadFile(m_store.Path());

  if (geteuid() == 0) {
    // Root writes any file: check as an unprivileged user, as a machine-wide store is read,
    // with no process of root's having it open.
    ASSERT_EQ(chmod(m_store.Directory().c_str(), 0755), 0);
    ASSERT_EQ(chmod(m_store.Path().c_str(), 0644), 0);
    UseStore(m_store.File("elsewhere.db"));
    // This call is what moves the process to the other store; UseStore alone would leave the first
    // one open.
    ASSERT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Kept"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      UseStore(m_store.Path());
      // The group goes first: once the user is no longer root, setgid would be refused.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      const std::string failures = ReadOnlyChecks();
      if (!failures.empty()) fprintf(stderr, "read-only child: %s\n", failures.c_str());
      // _exit skips destructors and exit handlers, so the child does not clean up the m_store that
      // the parent still uses.
      _exit(failures.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  } else {
    ASSERT_EQ(chmod(m_store.Path().c_str(), 0444), 0);
    // Without write permission on the folder, no log or index can be made beside the store either.
    ASSERT_EQ(chmod(m_store.Directory().c_str(), 0555), 0);
    EXPECT_EQ(ReadOnlyChecks(), "");
    // Gives write permission back, without which the folder's files could not be removed.
    chmod(m_store.Directory().c_str(), 0700);
  }
  EXPECT_EQ(files::ReadFile(m_store.Path()), before);
}

// The store's log lets readers go on: only writers wait, and give up with ERROR_BUSY.
TEST_F(RegistryStoreFileTest, AnotherProcessLongWriteKeepsOutWritersNotReaders) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Locked");
  ASSERT_EQ(SetDword(key, "V", 7), ERROR_SUCCESS);
  // The child writes to locked once it holds the lock and then blocks on release until the parent
  // has made its checks, so no sleep is needed.
  int locked[2];
  int release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    // In WAL mode BEGIN EXCLUSIVE takes the write lock but does not shut out readers in other
    // processes.
    if (sqlite3_open(m_store.Path().c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
      _exit(2);
    char byte = 'L';
    if (write(locked[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) _exit(3);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(locked[0], &byte, 1), 1);
  EXPECT_EQ(QueryDword(key, "V"), 7u);
  EXPECT_EQ(SetDword(key, "V", 8), ERROR_BUSY);
  EXPECT_EQ(QueryDword(key, "V"), 7u);
  ASSERT_EQ(write(release[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child has rolled back and exited, so the 7 must still be there and the write refused
  // before must now succeed.
  EXPECT_EQ(QueryDword(key, "V"), 7u);
  EXPECT_EQ(SetDword(key, "V", 9), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(key, "V"), 9u);
  RegCloseKey(key);
  for (int fd : {locked[0], locked[1], release[0], release[1]}) close(fd);
}

TEST_F(RegistryStoreFileTest, StoreDeletedOrReplacedWhileOpenIsNoticed) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Before");
  ASSERT_EQ(SetDword(key, "V", 1), ERROR_SUCCESS);
  // The open file lives on without a name, so only a look at the path can tell that the store is
  // gone.
  ASSERT_EQ(unlink(m_store.Path().c_str()), 0);

  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Before"));  // a fresh, empty store
  EXPECT_TRUE(FileExists(m_store.Path()));
  DWORD size = 0;
  // The key was opened in the deleted store; it must report that and not find its way into the new
  // one.
  EXPECT_EQ(RegQueryValueExA(key, "V", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(key);

  const std::string other = m_store.File("other.db");
  UseStore(other);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\FromOther"));
  // Moves the process off other.db before that file is renamed.
  UseStore(m_store.Path());
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Current"));
  // rename swaps the file in one step, so the path is never missing and the change shows only in
  // which file it names.
  ASSERT_EQ(rename(other.c_str(), m_store.Path().c_str()), 0);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\FromOther"));
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Current"));
}

}  // namespace
