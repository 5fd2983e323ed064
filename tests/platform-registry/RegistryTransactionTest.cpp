// Several calls of one thread as one transaction.
#include <gtest/gtest.h>
#include <orvane/platform/RegistryTransaction.h>

#include "platform-registry/RegistryTestHelpers.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

// These tests check that registry calls between a begin and its commit or rollback act as one unit
// for the calling thread. They change values and keys inside a transaction and compare what the
// thread sees before and after it ends. Key handles may be opened before a transaction and used
// after it. Write transactions and read snapshots are both ended here by the same commit call.
class RegistryTransactionTest : public ::testing::Test {
 protected:
  TempStore m_store;
};

TEST_F(RegistryTransactionTest, RollbackUndoesEveryCallAndCommitKeepsThem) {
  HKEY kept = Create(HKEY_LOCAL_MACHINE, "Software\\Kept");
  ASSERT_EQ(SetDword(kept, "V", 1), ERROR_SUCCESS);

  ASSERT_EQ(OrvaneRegBeginTransaction(), ERROR_SUCCESS);
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Tx\\Inner");
  EXPECT_EQ(SetDword(key, "V", 2), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(kept, "V", 2), ERROR_SUCCESS);
  // V goes from 1 to 2 to deleted, and the rollback must bring back 1, not the 2 written inside
  // the transaction.
  EXPECT_EQ(RegDeleteValueA(kept, "V"), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(key, "V"), 2u);  // the thread sees its own changes
  RegCloseKey(key);
  ASSERT_EQ(OrvaneRegRollbackTransaction(), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Tx"));
  EXPECT_EQ(QueryDword(kept, "V"), 1u);

  ASSERT_EQ(OrvaneRegBeginTransaction(), ERROR_SUCCESS);
  key = Create(HKEY_LOCAL_MACHINE, "Software\\Tx\\Inner");
  EXPECT_EQ(SetDword(key, "V", 3), ERROR_SUCCESS);
  // A failing call inside the transaction does not end it.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tx"), ERROR_ACCESS_DENIED);
  // The delete above is refused because Tx still has the subkey Inner; the value 3 written before
  // it must survive the commit.
  ASSERT_EQ(OrvaneRegCommitTransaction(), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(key, "V"), 3u);
  RegCloseKey(key);
  RegCloseKey(kept);
}

TEST_F(RegistryTransactionTest, MisuseIsReported) {
  EXPECT_EQ(OrvaneRegCommitTransaction(), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(OrvaneRegRollbackTransaction(), ERROR_INVALID_FUNCTION);
  ASSERT_EQ(OrvaneRegBeginTransaction(), ERROR_SUCCESS);
  // Transactions do not nest: the refused begin leaves the first one open, a single commit ends
  // it, and the next commit finds none.
  EXPECT_EQ(OrvaneRegBeginTransaction(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(OrvaneRegCommitTransaction(), ERROR_SUCCESS);
  EXPECT_EQ(OrvaneRegCommitTransaction(), ERROR_INVALID_FUNCTION);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\After"));  // the store is free again
}

// Within a transaction the store lists a key's values and subkeys once for an enumeration;
// the thread's own writes are seen by the next one, also halfway through a key.
TEST_F(RegistryTransactionTest, EnumerationSeesTheThreadsOwnWrites) {
  for (const bool snapshot : {false, true}) {
    SCOPED_TRACE(snapshot ? "a read snapshot, whose writes commit at once" : "a write transaction");
    // The first pass leaves a, c and d behind, so the second has to start from an empty key.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Listed");
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Listed");
    for (const char* name : {"a", "b", "c"}) {
      ASSERT_EQ(SetDword(key, name, 1), ERROR_SUCCESS);
      RegCloseKey(Create(key, name));
    }
    ASSERT_EQ(snapshot ? OrvaneRegBeginReadTransaction() : OrvaneRegBeginTransaction(),
              ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(RegDeleteValueA(key, "b"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, "d", 1), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key, "b"), ERROR_SUCCESS);
    RegCloseKey(Create(key, "d"));
    // Values and subkeys are separate lists that share their names here; each loses b and gains d
    // at its end.
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"a", "c", "d"}));
    ASSERT_EQ(OrvaneRegCommitTransaction(), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"a", "c", "d"}));
    RegCloseKey(key);
  }
}

}  // namespace
