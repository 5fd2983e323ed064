// Several calls of one thread as one transaction.
#include <gtest/gtest.h>
#include <orvane/platform/RegistryTransaction.h>

#include "platform-registry/RegistryTestHelpers.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

// Runs several registry calls between a begin and a rollback or commit, then reads the store again
// to see which effects stayed. The thread carries the open transaction, so the ordinary calls take
// no transaction argument. The misuse test covers calls made out of order.
class RegistryTransactionTest : public ::testing::Test {
 protected:
  TempStore m_store;
};

TEST_F(RegistryTransactionTest, RollbackUndoesEveryCallAndCommitKeepsThem) {
  // Made before the transaction so that the rollback has an earlier state to restore: V goes 1, 2,
  // deleted, and back to 1.
  HKEY kept = Create(HKEY_LOCAL_MACHINE, "Software\\Kept");
  ASSERT_EQ(SetDword(kept, "V", 1), ERROR_SUCCESS);

  ASSERT_EQ(OrvaneRegBeginTransaction(), ERROR_SUCCESS);
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Tx\\Inner");
  EXPECT_EQ(SetDword(key, "V", 2), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(kept, "V", 2), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(kept, "V"), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(key, "V"), 2u);  // the thread sees its own changes
  RegCloseKey(key);
  ASSERT_EQ(OrvaneRegRollbackTransaction(), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Tx"));
  EXPECT_EQ(QueryDword(kept, "V"), 1u);

  ASSERT_EQ(OrvaneRegBeginTransaction(), ERROR_SUCCESS);
  // The rolled-back path can be created again.
  key = Create(HKEY_LOCAL_MACHINE, "Software\\Tx\\Inner");
  EXPECT_EQ(SetDword(key, "V", 3), ERROR_SUCCESS);
  // A failing call inside the transaction does not end it.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tx"), ERROR_ACCESS_DENIED);
  ASSERT_EQ(OrvaneRegCommitTransaction(), ERROR_SUCCESS);
  // The handle was opened inside the transaction and still works after the commit.
  EXPECT_EQ(QueryDword(key, "V"), 3u);
  RegCloseKey(key);
  RegCloseKey(kept);
}

TEST_F(RegistryTransactionTest, MisuseIsReported) {
  EXPECT_EQ(OrvaneRegCommitTransaction(), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(OrvaneRegRollbackTransaction(), ERROR_INVALID_FUNCTION);
  ASSERT_EQ(OrvaneRegBeginTransaction(), ERROR_SUCCESS);
  // The refused second begin leaves the first transaction open, so the commit below still succeeds
  // once.
  EXPECT_EQ(OrvaneRegBeginTransaction(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(OrvaneRegCommitTransaction(), ERROR_SUCCESS);
  EXPECT_EQ(OrvaneRegCommitTransaction(), ERROR_INVALID_FUNCTION);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\After"));  // the store is free again
}

}  // namespace
