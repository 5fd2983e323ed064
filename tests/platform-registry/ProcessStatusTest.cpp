// Status records: published beside the store, seen only by readers of that store, and
// forgotten when their process ends, however it ends.
#include <dirent.h>
#include <gtest/gtest.h>
#include <orvane/platform/ProcessStatus.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform-registry/RegistryTestHelpers.h"
#include "support/Files.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

// Publishes status records from the test process and from forked children, then reads them back in
// two ways: by enumeration and as files in /dev/shm. Records() collects what a reader is shown,
// keyed by process id, while FilesOf() looks at the files themselves, so a test can tell a record
// that is only skipped from one that is gone. The fixture creates a key before each test because
// enumerating a store that does not exist yields an error, and it withdraws the test process's own
// record afterwards.
struct SSeen {
  DWORD user = 0;
  FILETIME published{};
  std::string text;
};

// The lambda captures nothing so that it converts to a plain callback, and the map reaches it
// through the context pointer. A failed enumeration is recorded without stopping the test, which
// goes on with whatever was collected.
std::map<DWORD, SSeen> Records() {
  std::map<DWORD, SSeen> records;
  const LONG rc = OrvaneEnumProcessStatus(
      [](const ORVANE_PROCESS_STATUS* status, LPVOID context) -> BOOL {
        (*static_cast<std::map<DWORD, SSeen>*>(context))[status->dwProcessId] = {
            status->dwUserId, status->ftPublished, std::string(status->lpText, status->cbText)};
        return TRUE;
      },
      &records);
  EXPECT_EQ(rc, ERROR_SUCCESS);
  return records;
}

// Widening before the shift matters, as a 32-bit value cannot be shifted by 32. High 1 and low 5
// give 4294967301.
uint64_t Ticks(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

LONG Publish(const std::string& text) {
  return OrvanePublishProcessStatus(text.data(), static_cast<DWORD>(text.size()));
}

// The record files of one process, of any store.
std::vector<std::string> FilesOf(pid_t pid) {
  std::vector<std::string> found;
  // The dot keeps process 23 from matching a file that ends in ".123".
  const std::string end = "." + std::to_string(pid);
  DIR* folder = opendir("/dev/shm");
  if (folder == nullptr) return found;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    // The length test comes before compare(), whose start position would otherwise wrap round for
    // a short name and throw.
    if (name.rfind("orvane-status.", 0) == 0 && name.size() > end.size() &&
        name.compare(name.size() - end.size(), end.size(), end) == 0)
      found.push_back("/dev/shm/" + name);
  }
  closedir(folder);
  return found;
}

class ProcessStatusTest : public ::testing::Test {
 protected:
  // m_store is built before this body runs and destroyed after the destructor's body, so both
  // calls work on the temporary store.
  ProcessStatusTest() { RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Status")); }
  ~ProcessStatusTest() override { OrvaneWithdrawProcessStatus(); }

  TempStore m_store;
};

TEST_F(ProcessStatusTest, APublishedRecordIsSeenWithItsProcessAndUser) {
  EXPECT_TRUE(Records().empty());
  ASSERT_EQ(Publish("application=Billing\n"), ERROR_SUCCESS);
  auto records = Records();
  ASSERT_EQ(records.count(getpid()), 1u);
  EXPECT_EQ(records[getpid()].text, "application=Billing\n");
  EXPECT_EQ(records[getpid()].user, geteuid());
  const uint64_t first = Ticks(records[getpid()].published);

  // The pause lets the clock move on, since the next check wants a strictly later time.
  usleep(20000);
  ASSERT_EQ(Publish("application=Billing\n"), ERROR_SUCCESS);
  EXPECT_GT(Ticks(Records()[getpid()].published), first)
      << "publishing the same text marks it current";
  ASSERT_EQ(Publish("application=Shop\n"), ERROR_SUCCESS);
  EXPECT_EQ(Records()[getpid()].text, "application=Shop\n");

  EXPECT_EQ(OrvaneWithdrawProcessStatus(), ERROR_SUCCESS);
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(FilesOf(getpid()).empty());
}

TEST_F(ProcessStatusTest, EachStoreSeesItsOwnProcessesOnly) {
  ASSERT_EQ(Publish("first store\n"), ERROR_SUCCESS);
  TempStore other;
  EXPECT_EQ(OrvaneEnumProcessStatus(
                [](const ORVANE_PROCESS_STATUS*, LPVOID) -> BOOL { return TRUE; }, nullptr),
            ERROR_FILE_NOT_FOUND)
      << "a store that does not exist has no processes";
  // Creating a key brings the second store into being. Enumeration then succeeds but is empty,
  // although this live process has a record for the first store.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Status"));
  EXPECT_TRUE(Records().empty());
  ASSERT_EQ(Publish("second store\n"), ERROR_SUCCESS);
  EXPECT_EQ(Records()[getpid()].text, "second store\n");
  EXPECT_EQ(FilesOf(getpid()).size(), 1u) << "a process has one record, for the store it uses now";
}

TEST_F(ProcessStatusTest, RecordsOfEndedProcessesAreSkippedAndRemoved) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t killed = fork();
  if (killed == 0) {
    const bool published = Publish("killed\n") == ERROR_SUCCESS;
    // The byte tells the parent that the record is out; without it the parent could enumerate or
    // kill too early.
    if (write(ready[1], &published, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  bool published = false;
  ASSERT_EQ(read(ready[0], &published, 1), 1);
  ASSERT_TRUE(published);
  const pid_t exited = fork();
  // _exit runs no destructors or exit handlers, so nothing gets the chance to withdraw the record.
  if (exited == 0) _exit(Publish("exited without a word\n") == ERROR_SUCCESS ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(exited, &status, 0), exited);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Records().count(killed), 1u);

  kill(killed, SIGKILL);
  // Until it is waited for, a killed process lingers as a zombie that still holds its id.
  ASSERT_EQ(waitpid(killed, &status, 0), killed);
  // Enumeration has to come before the file checks, since removal is expected as a side effect of
  // reading.
  const auto records = Records();
  EXPECT_EQ(records.count(killed), 0u);
  EXPECT_EQ(records.count(exited), 0u);
  EXPECT_TRUE(FilesOf(killed).empty());
  EXPECT_TRUE(FilesOf(exited).empty());
  close(ready[0]);
  close(ready[1]);
}

TEST_F(ProcessStatusTest, AForkedChildNeverRemovesItsParentsRecord) {
  ASSERT_EQ(Publish("parent\n"), ERROR_SUCCESS);
  const pid_t child = fork();
  if (child == 0) {
    // The child starts with a copy of the parent's memory, including whatever the library noted
    // about the published record.
    OrvaneWithdrawProcessStatus();
    _exit(Publish("child\n") == ERROR_SUCCESS ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const auto records = Records();
  ASSERT_EQ(records.count(getpid()), 1u);
  EXPECT_EQ(records.at(getpid()).text, "parent\n");
}

TEST_F(ProcessStatusTest, ARecordThatClaimsAnotherProcessIsNotTaken) {
  ASSERT_EQ(Publish("mine\n"), ERROR_SUCCESS);
  // A record for this process id, written as if by a process that started at another time.
  const std::vector<std::string> records = FilesOf(getpid());
  ASSERT_EQ(records.size(), 1u);
  const std::string& path = records[0];
  std::string forged = files::ReadFile(path);
  // 7 is the length of "\nstart ", so start is the first character of the value. Only the text up
  // to the next newline is replaced: "start 123" becomes "start 1".
  const size_t start = forged.find("\nstart ") + 7;
  forged.replace(start, forged.find('\n', start) - start, "1");
  ASSERT_TRUE(files::WriteFile(path, forged));
  // The process is alive and its id matches, so the altered start value alone must make the reader
  // drop the record.
  EXPECT_EQ(Records().count(getpid()), 0u);
}

}  // namespace
