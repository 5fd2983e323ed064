// RegNotifyChangeKeyValue: what counts as a change for each filter and scope, writers in
// other processes, the one-shot contract, handles and events closed while a request is
// armed, a store deleted, recreated or replaced, fork, and a process without inotify.
#include <gtest/gtest.h>
#include <orvane/platform/kernel.h>
#include <orvane/platform/registry.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "platform-registry/RegistryTestHelpers.h"
#include "support/ChildProcess.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

const DWORD kSoon = 10000;  // generous: a notice normally arrives within milliseconds
const DWORD kNamesAndValues = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
const char kWatched[] = "Software\\Watched";

// One armed request with an event of its own.
class Notice {
 public:
  Notice(HKEY key, bool subtree, DWORD filter)
      : m_event(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    m_armed = RegNotifyChangeKeyValue(key, subtree, filter, m_event, TRUE);
  }
  ~Notice() { CloseHandle(m_event); }
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;

  LONG Armed() const { return m_armed; }
  HANDLE Event() const { return m_event; }
  bool Fired(DWORD milliseconds = 0) const {
    return WaitForSingleObject(m_event, milliseconds) == WAIT_OBJECT_0;
  }

 private:
  HANDLE m_event;
  LONG m_armed;
};

class ChangeNotificationTest : public testing::Test {
 protected:
  ChangeNotificationTest() {
    HKEY watched = Create(HKEY_LOCAL_MACHINE, kWatched);
    RegCloseKey(Create(watched, "Child\\Grandchild"));
    HKEY grandchild = Create(watched, "Child\\Grandchild");
    SetDword(grandchild, "Deep", 1);
    SetDword(watched, "Level", 35);
    RegCloseKey(grandchild);
    m_key = watched;
    m_sentinelKey = Create(HKEY_LOCAL_MACHINE, "Software\\Sentinel");
  }
  ~ChangeNotificationTest() override {
    RegCloseKey(m_key);
    RegCloseKey(m_sentinelKey);
  }

  // Once a later write elsewhere has been noticed, every earlier write has been looked at:
  // the watch compares all requests against one state of the store.
  void AfterEverythingSoFarIsSeen() {
    Notice sentinel(m_sentinelKey, false, REG_NOTIFY_CHANGE_LAST_SET);
    ASSERT_EQ(sentinel.Armed(), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(m_sentinelKey, "Tick", ++m_ticks), ERROR_SUCCESS);
    ASSERT_TRUE(sentinel.Fired(kSoon));
  }

  TempStore m_store;
  HKEY m_key = nullptr;
  HKEY m_sentinelKey = nullptr;
  DWORD m_ticks = 0;
};

LONG WithKey(HKEY parent, const char* path, const std::function<LONG(HKEY)>& action) {
  HKEY key = nullptr;
  LONG rc = Open(parent, path, key);
  if (rc != ERROR_SUCCESS) return rc;
  rc = action(key);
  RegCloseKey(key);
  return rc;
}

struct FilterCase {
  const char* action;
  bool subtree;
  DWORD filter;
  bool notified;
};

TEST_F(ChangeNotificationTest, FilterAndScopeDecideWhatIsAChange) {
  const std::map<std::string, std::function<LONG(HKEY)>> actions = {
      {"value of the key", [](HKEY key) { return SetDword(key, "Level", 40); }},
      {"value deleted", [](HKEY key) { return RegDeleteValueA(key, "Level"); }},
      {"same value again", [](HKEY key) { return SetDword(key, "Level", 35); }},
      {"value of a grandchild",
       [](HKEY key) {
         return WithKey(key, "Child\\Grandchild", [](HKEY k) { return SetDword(k, "Deep", 2); });
       }},
      {"child created",
       [](HKEY key) {
         RegCloseKey(Create(key, "Second"));
         return ERROR_SUCCESS;
       }},
      {"grandchild created",
       [](HKEY key) {
         RegCloseKey(Create(key, "Child\\Other"));
         return ERROR_SUCCESS;
       }},
      {"grandchild deleted", [](HKEY key) { return RegDeleteTreeA(key, "Child\\Grandchild"); }},
  };
  const FilterCase cases[] = {
      {"value of the key", false, REG_NOTIFY_CHANGE_LAST_SET, true},
      {"value deleted", false, REG_NOTIFY_CHANGE_LAST_SET, true},
      {"same value again", false, kNamesAndValues, false},
      {"value of a grandchild", false, REG_NOTIFY_CHANGE_LAST_SET, false},
      {"value of a grandchild", true, REG_NOTIFY_CHANGE_LAST_SET, true},
      {"value of a grandchild", true, REG_NOTIFY_CHANGE_NAME, false},
      {"child created", false, REG_NOTIFY_CHANGE_NAME, true},
      {"child created", false, REG_NOTIFY_CHANGE_LAST_SET, false},
      {"grandchild created", false, REG_NOTIFY_CHANGE_NAME, false},
      {"grandchild created", true, REG_NOTIFY_CHANGE_NAME, true},
      {"grandchild deleted", true, REG_NOTIFY_CHANGE_NAME, true},
      {"value of the key", true, REG_NOTIFY_CHANGE_NAME, false},
      {"value of the key", false, REG_NOTIFY_CHANGE_ATTRIBUTES | REG_NOTIFY_CHANGE_SECURITY, false},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.action << (c.subtree ? ", subtree" : "") << ", filter " << c.filter);
    Notice notice(m_key, c.subtree, c.filter);
    ASSERT_EQ(notice.Armed(), ERROR_SUCCESS);
    ASSERT_EQ(actions.at(c.action)(m_key), ERROR_SUCCESS);
    AfterEverythingSoFarIsSeen();
    EXPECT_EQ(notice.Fired(), c.notified);
    // Back to the fixture's tree for the next case.
    SetDword(m_key, "Level", 35);
    RegDeleteTreeA(m_key, "Second");
    RegDeleteTreeA(m_key, "Child\\Other");
    HKEY grandchild = Create(m_key, "Child\\Grandchild");
    SetDword(grandchild, "Deep", 1);
    RegCloseKey(grandchild);
  }
}

TEST_F(ChangeNotificationTest, AWriterInAnotherProcessIsSeen) {
  Notice notice(m_key, true, kNamesAndValues);
  ASSERT_EQ(notice.Armed(), ERROR_SUCCESS);
  const child::Outcome writer = child::RunInChild(
      [] {
        return WithKey(HKEY_LOCAL_MACHINE, "Software\\Watched\\Child",
                       [](HKEY key) { return SetString(key, "Written", "by another process"); }) ==
                       ERROR_SUCCESS
                   ? 0
                   : 1;
      },
      30);
  ASSERT_TRUE(writer.ExitedWith(0)) << writer.Describe();
  EXPECT_TRUE(notice.Fired(kSoon));
}

// The writer's commit stays in the store's log while a reader reads the file as it was: the
// change is seen all the same.
TEST_F(ChangeNotificationTest, AWriterIsSeenWhileAReaderHoldsTheLogBack) {
  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    char byte = 'H';
    if (sqlite3_open_v2(m_store.Path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT count(*) FROM keys", -1, &statement, nullptr) != SQLITE_OK ||
        sqlite3_step(statement) != SQLITE_ROW || write(held[1], &byte, 1) != 1 ||
        read(release[0], &byte, 1) != 1)
      _exit(2);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(held[0], &byte, 1), 1);
  Notice notice(m_key, true, kNamesAndValues);
  ASSERT_EQ(notice.Armed(), ERROR_SUCCESS);
  const child::Outcome writer = child::RunInChild(
      [] {
        return WithKey(HKEY_LOCAL_MACHINE, "Software\\Watched",
                       [](HKEY key) { return SetDword(key, "Level", 36); }) == ERROR_SUCCESS
                   ? 0
                   : 1;
      },
      30);
  ASSERT_TRUE(writer.ExitedWith(0)) << writer.Describe();
  EXPECT_TRUE(notice.Fired(kSoon));
  EXPECT_EQ(write(release[1], &byte, 1), 1);
  EXPECT_TRUE(child::Wait(reader, 30).ExitedWith(0));
  for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
}

TEST_F(ChangeNotificationTest, ANoticeComesOnceAndTheCallerAsksAgain) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(RegNotifyChangeKeyValue(m_key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE),
            ERROR_SUCCESS);
  SetDword(m_key, "Level", 1);
  ASSERT_EQ(WaitForSingleObject(event, kSoon), WAIT_OBJECT_0);
  ResetEvent(event);
  SetDword(m_key, "Level", 2);
  AfterEverythingSoFarIsSeen();
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  ASSERT_EQ(RegNotifyChangeKeyValue(m_key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE),
            ERROR_SUCCESS);
  SetDword(m_key, "Level", 3);
  EXPECT_EQ(WaitForSingleObject(event, kSoon), WAIT_OBJECT_0);
  CloseHandle(event);
}

TEST_F(ChangeNotificationTest, ClosingTheKeySignalsAndTheRequestOutlivesItsEventHandle) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kWatched);
  Notice closed(key, true, kNamesAndValues);
  ASSERT_EQ(closed.Armed(), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(closed.Fired(kSoon));

  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE kept = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &kept, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  ASSERT_EQ(RegNotifyChangeKeyValue(m_key, TRUE, kNamesAndValues, event, TRUE), ERROR_SUCCESS);
  CloseHandle(event);
  SetDword(m_key, "Level", 9);
  EXPECT_EQ(WaitForSingleObject(kept, kSoon), WAIT_OBJECT_0);
  CloseHandle(kept);
}

TEST_F(ChangeNotificationTest, AStoreDeletedThenRecreatedEndsEveryRequest) {
  Notice onKey(m_key, true, kNamesAndValues);
  Notice onMachine(HKEY_LOCAL_MACHINE, true, kNamesAndValues);
  ASSERT_EQ(onKey.Armed(), ERROR_SUCCESS);
  ASSERT_EQ(onMachine.Armed(), ERROR_SUCCESS);
  ASSERT_EQ(unlink(m_store.Path().c_str()), 0);
  EXPECT_TRUE(onKey.Fired(kSoon));
  EXPECT_TRUE(onMachine.Fired(kSoon));

  // The next call makes a new, empty store; the old key is gone with the old one.
  EXPECT_EQ(RegNotifyChangeKeyValue(m_key, TRUE, kNamesAndValues, onKey.Event(), TRUE),
            ERROR_KEY_DELETED);
  Notice again(HKEY_LOCAL_MACHINE, true, kNamesAndValues);
  ASSERT_EQ(again.Armed(), ERROR_SUCCESS);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, kWatched));
  EXPECT_TRUE(again.Fired(kSoon));
}

TEST_F(ChangeNotificationTest, AStoreReplacedByRenameIsAChange) {
  const std::string other = m_store.File("other.db");
  setenv("ORVANE_REGISTRY", other.c_str(), 1);
  HKEY made = Create(HKEY_LOCAL_MACHINE, "Software\\Elsewhere");
  RegCloseKey(made);
  setenv("ORVANE_REGISTRY", m_store.Path().c_str(), 1);

  Notice notice(HKEY_LOCAL_MACHINE, true, kNamesAndValues);
  ASSERT_EQ(notice.Armed(), ERROR_SUCCESS);
  ASSERT_EQ(rename(other.c_str(), m_store.Path().c_str()), 0);
  EXPECT_TRUE(notice.Fired(kSoon));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Elsewhere"));
}

TEST_F(ChangeNotificationTest, BadRequestsAreRefused) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HKEY queryOnly = nullptr;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, kWatched, queryOnly, KEY_QUERY_VALUE), ERROR_SUCCESS);
  HKEY closed = Create(HKEY_LOCAL_MACHINE, kWatched);
  RegCloseKey(closed);
  const struct {
    const char* label;
    HKEY key;
    DWORD filter;
    HANDLE event;
    LONG expected;
  } cases[] = {
      {"no filter", m_key, 0, event, ERROR_INVALID_PARAMETER},
      {"unknown filter bit", m_key, REG_NOTIFY_CHANGE_NAME | 0x100, event, ERROR_INVALID_PARAMETER},
      {"no event", m_key, kNamesAndValues, nullptr, ERROR_INVALID_PARAMETER},
      {"not an event", m_key, kNamesAndValues, reinterpret_cast<HANDLE>(0x7777),
       ERROR_INVALID_HANDLE},
      {"closed key", closed, kNamesAndValues, event, ERROR_INVALID_HANDLE},
      {"no KEY_NOTIFY", queryOnly, kNamesAndValues, event, ERROR_ACCESS_DENIED},
      {"thread-agnostic", m_key, kNamesAndValues | REG_NOTIFY_THREAD_AGNOSTIC, event,
       ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(RegNotifyChangeKeyValue(c.key, TRUE, c.filter, c.event, TRUE), c.expected);
  }
  RegCloseKey(queryOnly);
  CloseHandle(event);
}

TEST_F(ChangeNotificationTest, TheSynchronousFormReturnsAfterTheChange) {
  std::thread writer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WithKey(HKEY_LOCAL_MACHINE, kWatched, [](HKEY key) { return SetDword(key, "Level", 44); });
  });
  EXPECT_EQ(RegNotifyChangeKeyValue(m_key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, nullptr, FALSE),
            ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(m_key, "Level"), 44u);
  writer.join();
}

// The child has no watching thread of its own at first: what it inherited ends at once, and
// what it asks for afterwards works as in any process.
TEST_F(ChangeNotificationTest, AForkedChildIsToldToAskAgain) {
  Notice inherited(m_key, true, kNamesAndValues);
  ASSERT_EQ(inherited.Armed(), ERROR_SUCCESS);
  const child::Outcome outcome = child::RunInChild(
      [&] {
        if (!inherited.Fired(kSoon)) return 1;
        Notice own(m_key, true, kNamesAndValues);
        if (own.Armed() != ERROR_SUCCESS) return 2;
        child::Outcome writer = child::RunInChild(
            [] {
              return WithKey(HKEY_LOCAL_MACHINE, kWatched,
                             [](HKEY key) { return SetDword(key, "Level", 7); });
            },
            30);
        if (!writer.ExitedWith(0)) return 3;
        return own.Fired(kSoon) ? 0 : 4;
      },
      60);
  EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
  // The parent's request was not the child's to end; the child's write ends it.
  EXPECT_TRUE(inherited.Fired(kSoon));
}

// Without a descriptor for inotify, the file is polled: the change still comes.
TEST_F(ChangeNotificationTest, WithoutInotifyTheStoreIsPolled) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t watcher = fork();
  ASSERT_GE(watcher, 0);
  if (watcher == 0) {
    HKEY key = nullptr;
    if (Open(HKEY_LOCAL_MACHINE, kWatched, key, KEY_READ) != ERROR_SUCCESS) _exit(4);
    // The store is open; from now on no descriptor can be made.
    const int lowestFree = dup(0);
    close(lowestFree);
    const rlimit limit = {static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(5);
    Notice notice(key, true, kNamesAndValues);
    const char byte = notice.Armed() == ERROR_SUCCESS ? 'A' : 'F';
    if (write(ready[1], &byte, 1) != 1) _exit(6);
    _exit(notice.Fired(kSoon) ? 0 : 7);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'A');
  WithKey(HKEY_LOCAL_MACHINE, kWatched, [](HKEY key) { return SetDword(key, "Level", 12); });
  const child::Outcome outcome = child::Wait(watcher, 60);
  EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
