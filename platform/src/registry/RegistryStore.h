// The process's connection to the registry file: one SQLite connection, reopened when the
// file's location or identity changes and after fork, with one short transaction per call.
#pragma once

#include <orvane/platform/registry.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "RegistryHandleTable.h"

namespace orvane_registry {

class CBoundStatement;
struct SStoreQueries;

// How long a call waits for another process's write before it fails with ERROR_BUSY: long
// enough for any ordinary commit, short enough that a configuration load never hangs.
constexpr int kBusyTimeoutMs = 5000;

struct SValue {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

class CRegistryStore {
 public:
  static CRegistryStore& Instance();

  // Runs fn (returning a Win32 code) as one transaction, or inside the calling thread's
  // open transaction. A write is committed only when fn succeeds.
  template <class Fn>
  LONG Read(Fn&& fn) {
    return Run(false, fn);
  }
  template <class Fn>
  LONG Write(Fn&& fn) {
    return Run(true, fn);
  }
  // Runs fn under the store's lock without touching the file (handle bookkeeping).
  template <class Fn>
  LONG Locked(Fn&& fn) {
    Lock();
    const LONG rc = fn();
    Unlock();
    return rc;
  }

  // The calling thread's explicit transaction: while it is open, the store stays locked to
  // that thread and its calls join the transaction.
  LONG BeginThreadTransaction(bool readSnapshot = false);
  LONG EndThreadTransaction(bool commit);

  // Everything below is valid only inside Read, Write or Locked.
  CRegistryHandleTable& Handles() { return m_handles; }
  uint64_t InstanceId() const { return m_instance; }
  const std::string& Path() const { return m_path; }
  // Why the process refused the store at its last open; empty when it did not.
  const std::string& Refusal() const { return m_refusal; }

  LONG KeyExists(int64_t id, bool& exists);
  // ERROR_FILE_NOT_FOUND when parent has no child of that folded name.
  LONG FindChild(int64_t parent, const std::string& folded, int64_t& child);
  // A volatile child lasts until the machine restarts.
  LONG CreateChild(int64_t parent, const std::string& name, bool isVolatile, int64_t& child);
  LONG IsVolatile(int64_t id, bool& isVolatile);
  // ERROR_NO_MORE_ITEMS past the last child, in folded-name order.
  LONG ChildAt(int64_t parent, DWORD index, std::string& name, int64_t& writeTime);
  LONG HasChildren(int64_t id, bool& has);
  LONG DeleteKey(int64_t id);
  LONG GetValue(int64_t key, const std::string& folded, SValue& value);
  LONG ValueAt(int64_t key, DWORD index, SValue& value);
  LONG SetValue(int64_t key, const std::string& name, DWORD type, const void* data, size_t size);
  LONG DeleteValue(int64_t key, const std::string& folded);
  // A digest of what a change notification filter watches at key: the names of its subkeys
  // (REG_NOTIFY_CHANGE_NAME) and its values (REG_NOTIFY_CHANGE_LAST_SET), and with subtree
  // those of every key below it. Equal digests mean, but for a 2^-64 chance, equal content.
  LONG WatchedDigest(int64_t key, bool subtree, DWORD filter, uint64_t& digest);

 private:
  CRegistryStore();

  template <class Fn>
  LONG Run(bool write, Fn& fn) {
    Lock();
    LONG rc = Enter(write);
    if (rc == ERROR_SUCCESS) rc = Leave(write, fn());
    if (m_broken && !m_threadTransaction) Close();
    Unlock();
    return rc;
  }

  // A recursive lock that survives fork: the child's copy is released by the same thread
  // object, which a pthread recursive mutex would refuse (its owner is the parent's tid).
  void Lock();
  void Unlock();
  bool OwnedByMe() const {
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

  LONG Enter(bool write);
  LONG Leave(bool write, LONG rc);
  LONG EnsureOpen();
  LONG Open(const std::string& path);
  LONG CheckOrCreateSchema(bool emptyOrNew);
  LONG CreateSchema();
  LONG UpdateFormat();
  void UseWriteAheadLog();
  void Checkpoint();
  // What the open file looks like now, to tell another's change of it from ours.
  void RememberFile(const struct stat& info);
  LONG DropEarlierBootKeys();
  static void CurrentBoot(sqlite3_context* context, int, sqlite3_value**);
  void Close();
  void AbandonAfterFork();

  // The cached statement for sql (the text's address is the key), prepared on first use.
  sqlite3_stmt* Statement(const char* sql, LONG& rc);
  // A use of that statement; without a connection, every step fails with ERROR_CANTOPEN.
  CBoundStatement Query(const char* sql);
  LONG Exec(const char* sql);
  // A statement that must give one row: its column 0 as an int.
  LONG QueryInt(const char* sql, int& out);
  // Whether a statement bound to id (?1) gives a row.
  LONG RowExists(const char* sql, int64_t id, bool& found);
  // A failed call on the connection, mapped; a damaged file sets m_broken.
  LONG Fail(int sqliteResult);
  LONG TouchKey(int64_t id);

  static void BeforeFork();
  static void AfterForkParent();
  static void AfterForkChild();

  std::mutex m_mutex;
  std::atomic<std::thread::id> m_owner{};
  unsigned m_depth = 0;

  sqlite3* m_db = nullptr;
  std::string m_path;
  std::string m_file;  // the path opened: m_path with its links resolved
  std::string m_refusal;
  // An O_PATH descriptor of the open file: it keeps the inode from being reused, so a
  // recreated file always differs from ours, and closing it never drops SQLite's locks.
  int m_pin = -1;
  dev_t m_device = 0;
  ino_t m_inode = 0;
  off_t m_size = 0;
  struct timespec m_modified {};
  uint64_t m_instance = 0;
  // The open store's format (see StoreSchema.h), and the statements that suit it.
  int m_format = 0;
  const SStoreQueries* m_queries = nullptr;
  // The store holds volatile keys of an earlier boot that this connection could not drop.
  bool m_hidesEarlierBoots = false;
  bool m_threadTransaction = false;
  // The thread's transaction only reads: a consistent snapshot, ended for each write.
  bool m_readSnapshot = false;
  // Within a thread's transaction nothing changes but by its own writes, which drop these
  // lists: one key's children and values are read once, not once per index (enumerating n
  // of them by index would cost n squared). Index 0 alone reads no list, so that deleting
  // entry 0 until none is left stays linear.
  struct SChildList {
    bool valid = false;
    int64_t parent = 0;
    std::vector<std::pair<std::string, int64_t>> children;  // name, write time; in order
  };
  SChildList m_listedChildren;
  struct SValueList {
    bool valid = false;
    int64_t key = 0;
    std::vector<SValue> values;  // in order
  };
  SValueList m_listedValues;
  LONG LoadChildList(int64_t parent);
  LONG LoadValueList(int64_t key);
  void ForgetLists();

  // SQLite's busy handler: short, jittered waits until the busy timeout.
  static int WaitWhileBusy(void* store, int attempt);
  std::chrono::steady_clock::time_point m_busySince;
  std::minstd_rand m_busyJitter{std::random_device{}()};
  bool m_broken = false;
  std::unordered_map<const char*, sqlite3_stmt*> m_statements;
  // Connections inherited across fork inside a transaction: never used or closed again.
  std::vector<sqlite3*> m_abandoned;
  // The connection was inherited across fork, idle: closed before the child's first use.
  bool m_inheritedAcrossFork = false;
  CRegistryHandleTable m_handles;
};

}  // namespace orvane_registry
