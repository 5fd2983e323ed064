// What the tools say when the store keeps them out: a busy store is named, with who holds
// it; a store that a root process refuses is named, with why.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/Settings.h"
#include "support/TempStore.h"

namespace {

struct SToolRun {
  bool failed = false;
  std::string output;
};

SToolRun RunTool(const TempStore& store, const std::vector<std::string>& argv) {
  const std::string out = store.File("tool.out");
  unlink(out.c_str());
  const child::Outcome outcome = child::RunProgram(argv, 60, out);
  return {outcome.ExitedWith(1), files::ReadFile(out)};
}

TEST(StoreMessagesTest, BusyStoreIsNamedWithWhoHoldsIt) {
  TempStore store;
  settings::CreateKey("Software\\Busy");
  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    sqlite3* db = nullptr;
    char byte = 'L';
    if (sqlite3_open_v2(store.Path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK ||
        write(locked[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1)
      _exit(2);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(locked[0], &byte, 1), 1);
  const SToolRun add = RunTool(store, {child::BuildPath("bin/orvane-reg"), "add",
                                       "HKLM\\Software\\Busy", "/v", "V", "/d", "x", "/f"});
  EXPECT_EQ(write(release[1], &byte, 1), 1);
  EXPECT_TRUE(child::Wait(writer, 30).ExitedWith(0));
  EXPECT_TRUE(add.failed) << add.output;
  EXPECT_NE(add.output.find(
                "The registry store is busy: another process holds it (a reader or a writer)"),
            std::string::npos)
      << add.output;
  EXPECT_NE(add.output.find("in the store " + store.Path()), std::string::npos) << add.output;
  for (int fd : {locked[0], locked[1], release[0], release[1]}) close(fd);
}

TEST(StoreMessagesTest, RefusedStoreIsNamedWithWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "the refusal is a root process's";
  TempStore store;
  settings::CreateKey("Software\\Theirs");
  ASSERT_EQ(chown(store.Directory().c_str(), 65534, 65534), 0);
  const std::string why = store.Directory() + " belongs to user 65534";
  const SToolRun query =
      RunTool(store, {child::BuildPath("bin/orvane-reg"), "query", "HKLM\\Software\\Theirs"});
  EXPECT_TRUE(query.failed) << query.output;
  EXPECT_NE(query.output.find("The registry store is refused: " + why), std::string::npos)
      << query.output;
  EXPECT_NE(query.output.find("in the store " + store.Path()), std::string::npos) << query.output;
  const SToolRun registered =
      RunTool(store, {child::BuildPath("bin/orvane-regsvr"), child::BuildPath("lib/liborvane.so")});
  EXPECT_NE(registered.output.find("The registry store is refused: " + why), std::string::npos)
      << registered.output;
  EXPECT_NE(registered.output.find("(store: " + store.Path() + ")"), std::string::npos)
      << registered.output;
}

}  // namespace
