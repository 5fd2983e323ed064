// A store made by an earlier version of the platform (data/store-format1.db, made from
// data/store-format1.reg by that version's orvane-reg import) is read, brought up to date
// once by the first process that may write it, and stays readable by that earlier version.
#include <gtest/gtest.h>
#include <orvane/platform/registry.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform-registry/AsAnotherUser.h"
#include "platform-registry/RegistryTestHelpers.h"
#include "support/Files.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

constexpr const char* kFixtureKey = "Software\\Vantrel\\Fixture";

std::string EarlierStore() {
  const char* source = std::getenv("ORVANE_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/platform-registry/data/store-format1.db";
}

std::vector<std::string> FixtureValueNames() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFixtureKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::vector<std::string> names = ValueNames(key);
  RegCloseKey(key);
  return names;
}

// Rows of a query the earlier version ran, joined by ','; "error" when it fails.
std::string EarlierQuery(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string rows;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "error";
  }
  for (bool first = true; sqlite3_step(statement) == SQLITE_ROW; first = false) {
    if (!first) rows += ',';
    const unsigned char* text = sqlite3_column_text(statement, 0);
    rows += text ? reinterpret_cast<const char*>(text) : "NULL";
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

class RegistryStoreFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files::WriteFile(m_store.Path(), files::ReadFile(EarlierStore()));
    ASSERT_FALSE(files::ReadFile(m_store.Path()).empty()) << EarlierStore();
  }

  TempStore m_store;
};

TEST_F(RegistryStoreFormatTest, EarlierStoreKeepsItsOrderAndNewValuesGoLastOnce) {
  // The earlier version listed values by name; they keep that order.
  EXPECT_EQ(FixtureValueNames(), (std::vector<std::string>{"", "alpha", "Mid", "Zeta"}));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFixtureKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "Added", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "alpha", 8), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::vector<std::string> updated{"", "alpha", "Mid", "Zeta", "Added"};
  EXPECT_EQ(FixtureValueNames(), updated);

  // Another file and back: the store is opened again, and its update does not run twice.
  setenv("ORVANE_REGISTRY", m_store.File("other.db").c_str(), 1);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, kFixtureKey));
  setenv("ORVANE_REGISTRY", m_store.Path().c_str(), 1);
  EXPECT_EQ(FixtureValueNames(), updated);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\Fixture\\Child\\New"));

  // Now in WAL mode, which the earlier version reads as well (SQLite follows the file).
  EXPECT_EQ(EarlierQuery(m_store.Path(), "PRAGMA journal_mode"), "wal");
  // What the earlier version asked of a store still has its answers.
  EXPECT_EQ(EarlierQuery(m_store.Path(),
                         "SELECT (SELECT count(*) FROM keys WHERE id IN (1, 2, 3)) = 3"
                         " AND user_version <= 1 AND application_id = 1330796114"
                         " AND (SELECT value FROM meta WHERE name = 'instance') <> 0"
                         " FROM pragma_user_version, pragma_application_id"),
            "1");
  EXPECT_EQ(EarlierQuery(m_store.Path(),
                         "SELECT name FROM vals WHERE key = (SELECT id FROM keys WHERE folded ="
                         " 'FIXTURE') ORDER BY folded"),
            ",Added,alpha,Mid,Zeta");
  EXPECT_EQ(EarlierQuery(m_store.Path(),
                         "SELECT name FROM keys WHERE parent = (SELECT id FROM keys WHERE folded ="
                         " 'CHILD') ORDER BY folded"),
            "New");
}

TEST_F(RegistryStoreFormatTest, ReaderThatMayNotWriteReadsTheEarlierFormatAsItIs) {
  if (!CanRunAsAnotherUser()) GTEST_SKIP() << "needs root to run a reader as another user";
  ASSERT_EQ(chmod(m_store.Directory().c_str(), 0755), 0);
  ASSERT_EQ(chmod(m_store.Path().c_str(), 0644), 0);
  const std::string before = files::ReadFile(m_store.Path());
  const child::Outcome outcome = RunAsNobody([] {
    const std::vector<std::string> expected{"", "alpha", "Mid", "Zeta"};
    return FixtureValueNames() == expected ? ""
                                           : "the values are not as the earlier version had them";
  });
  EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
  EXPECT_EQ(files::ReadFile(m_store.Path()), before);
}

}  // namespace
