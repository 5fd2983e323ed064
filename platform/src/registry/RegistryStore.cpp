// The registry store: one SQLite connection per process, and the tree's rows in it.
//
// The file's sections, in order:
//   helpers               the clock and a store's identity
//   instance and lock     the one store of the process; its lock, held across fork
//   transactions          one per call, or the calling thread's own (a write or a snapshot)
//   busy waits            how a call waits for another process's write
//   opening               finding the file, checking, making or updating the schema, closing
//   statements            the cache of prepared statements, and running one
//   keys                  finding, creating, listing and deleting keys
//   values                reading, listing, writing and deleting values
#include "RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <orvane/platform/kernel.h>

#include "../kernel/ForkHandlers.h"
#include "BootId.h"
#include "BoundStatement.h"
#include "RegistryName.h"
#include "StoreErrors.h"
#include "StoreLocation.h"
#include "StoreSchema.h"
#include "StoreTrust.h"

namespace orvane_registry {

// ---- Helpers -----------------------------------------------------------------------------

namespace {

// FILETIME ticks (100 ns since 1601) of now, for the keys' last write times.
int64_t FileTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) |
                              now.dwLowDateTime);
}

uint64_t NewInstanceId() {
  std::random_device device;
  const uint64_t id =
      (static_cast<uint64_t>(device()) << 32) ^ device() ^ static_cast<uint64_t>(FileTimeNow());
  return id == 0 ? 1 : id;
}

// FNV-1a over a row's fields, each text prefixed by its length, then a finaliser: rows are
// summed, so the order in which SQLite returns them does not matter.
uint64_t RowDigest(char tag, int64_t id, int64_t type, const std::string& name,
                   const std::string& data) {
  uint64_t hash = 0xcbf29ce484222325ull;
  const auto mix = [&hash](const void* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      hash ^= static_cast<const unsigned char*>(bytes)[i];
      hash *= 0x100000001b3ull;
    }
  };
  const uint64_t nameSize = name.size();
  const uint64_t dataSize = data.size();
  mix(&tag, sizeof tag);
  mix(&id, sizeof id);
  mix(&type, sizeof type);
  mix(&nameSize, sizeof nameSize);
  mix(name.data(), name.size());
  mix(&dataSize, sizeof dataSize);
  mix(data.data(), data.size());
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ull;
  return hash ^ (hash >> 33);
}

}  // namespace

// ---- Instance and lock -------------------------------------------------------------------

CRegistryStore& CRegistryStore::Instance() {
  // Never destroyed: threads of other libraries may still call in during exit.
  static CRegistryStore* const store = new CRegistryStore;
  return *store;
}

CRegistryStore::CRegistryStore() : m_queries(&QueriesFor(kStoreFormat, false)) {
  orvane::kernel::RegisterPlatformForkHandlers(&CRegistryStore::BeforeFork,
                                               &CRegistryStore::AfterForkParent,
                                               &CRegistryStore::AfterForkChild);
}

void CRegistryStore::BeforeFork() { Instance().Lock(); }

void CRegistryStore::AfterForkParent() { Instance().Unlock(); }

void CRegistryStore::AfterForkChild() {
  CRegistryStore& store = Instance();
  // An idle connection is closed at the child's next call, so that its new one shares no
  // lock state with the parent's. One in a transaction of the forking thread stays the
  // parent's: closing it would roll back the parent's work.
  if (store.m_threadTransaction)
    store.AbandonAfterFork();
  else
    store.m_inheritedAcrossFork = store.m_db != nullptr;
  store.m_threadTransaction = false;
  store.m_readSnapshot = false;
  store.m_depth = 1;
  store.Unlock();
}

void CRegistryStore::Lock() {
  if (OwnedByMe()) {
    ++m_depth;
    return;
  }
  m_mutex.lock();
  m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  m_depth = 1;
}

void CRegistryStore::Unlock() {
  if (--m_depth != 0) return;
  m_owner.store(std::thread::id(), std::memory_order_relaxed);
  m_mutex.unlock();
}

// ---- Transactions ------------------------------------------------------------------------

LONG CRegistryStore::Enter(bool write) {
  if (m_threadTransaction && m_readSnapshot && write) {
    // A snapshot cannot become a writer without risking SQLITE_BUSY at once: end it, write
    // in a transaction of its own, and take a new snapshot after (Leave).
    ForgetLists();
    Exec("COMMIT");
    const LONG rc = Exec("BEGIN IMMEDIATE");
    if (rc != ERROR_SUCCESS) Exec("BEGIN");
    return rc;
  }
  if (m_threadTransaction && write) ForgetLists();
  if (m_threadTransaction) return write ? Exec("SAVEPOINT call") : ERROR_SUCCESS;
  LONG rc = EnsureOpen();
  if (rc != ERROR_SUCCESS) return rc;
  return Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

LONG CRegistryStore::Leave(bool write, LONG rc) {
  if (m_threadTransaction && m_readSnapshot && write) {
    if (rc == ERROR_SUCCESS) rc = Exec("COMMIT");
    if (rc == ERROR_SUCCESS) Checkpoint();
    if (m_db && !sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
    ForgetLists();
    Exec("BEGIN");
    return rc;
  }
  if (m_threadTransaction) {
    if (!write) return rc;
    if (rc != ERROR_SUCCESS) Exec("ROLLBACK TO call");
    const LONG released = Exec("RELEASE call");
    return rc != ERROR_SUCCESS ? rc : released;
  }
  if (rc == ERROR_SUCCESS) {
    rc = Exec("COMMIT");
    if (rc == ERROR_SUCCESS) {
      if (write) Checkpoint();
      return rc;
    }
  }
  if (m_db && !sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
  return rc;
}

LONG CRegistryStore::BeginThreadTransaction(bool readSnapshot) {
  Lock();
  if (m_depth > 1 || m_threadTransaction) {
    Unlock();
    return m_threadTransaction ? ERROR_ALREADY_EXISTS : ERROR_INVALID_FUNCTION;
  }
  LONG rc = EnsureOpen();
  if (rc == ERROR_SUCCESS) rc = Exec(readSnapshot ? "BEGIN" : "BEGIN IMMEDIATE");
  if (rc != ERROR_SUCCESS) {
    if (m_broken) Close();
    Unlock();
    return rc;
  }
  m_threadTransaction = true;
  m_readSnapshot = readSnapshot;
  ForgetLists();
  return ERROR_SUCCESS;  // the lock stays taken until the transaction ends
}

LONG CRegistryStore::EndThreadTransaction(bool commit) {
  if (!OwnedByMe() || !m_threadTransaction) return ERROR_INVALID_FUNCTION;
  m_threadTransaction = false;
  ForgetLists();
  LONG rc = m_db ? ERROR_SUCCESS : ERROR_CANTOPEN;
  if (m_readSnapshot) {
    // Nothing to keep or undo: a snapshot only read.
    m_readSnapshot = false;
    commit = false;
    rc = ERROR_SUCCESS;
  }
  if (m_db && commit) rc = Exec("COMMIT");
  if (m_db && commit && rc == ERROR_SUCCESS) Checkpoint();
  if (m_db && !sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
  if (m_broken) Close();
  Unlock();
  return rc;
}

// ---- Busy waits --------------------------------------------------------------------------

// SQLite's own handler sleeps longer and longer (up to 100 ms) between attempts; a writer
// waiting so behind another that commits back to back misses every gap and starves. Short
// waits with jitter find the gaps. Runs under the store's lock, so the fields are ours.
int CRegistryStore::WaitWhileBusy(void* store, int attempt) {
  auto* self = static_cast<CRegistryStore*>(store);
  const auto now = std::chrono::steady_clock::now();
  if (attempt == 0) self->m_busySince = now;
  if (now - self->m_busySince >= std::chrono::milliseconds(kBusyTimeoutMs)) return 0;
  std::uniform_int_distribution<int> pause(100, 1000);
  usleep(static_cast<useconds_t>(pause(self->m_busyJitter)));
  return 1;
}

// ---- Opening -----------------------------------------------------------------------------

// Copies what a write put in the log into the file itself and empties the log, so that
// between writes the file alone is the store, as in the rollback mode (a copy of it is
// whole, a file renamed over it is read as it is). It never waits: while a reader still
// reads the file as it was, the log stays until the next write. Either way the file's time
// then changes, so that whoever watches the file hears of the write once it can be read.
void CRegistryStore::Checkpoint() {
  sqlite3_busy_handler(m_db, nullptr, nullptr);
  sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_handler(m_db, &CRegistryStore::WaitWhileBusy, this);
  utimensat(AT_FDCWD, m_file.c_str(), nullptr, 0);
  struct stat info;
  if (m_pin >= 0 && fstat(m_pin, &info) == 0) RememberFile(info);
}

void CRegistryStore::RememberFile(const struct stat& info) {
  m_device = info.st_dev;
  m_inode = info.st_ino;
  m_size = info.st_size;
  m_modified = info.st_mtim;
}

LONG CRegistryStore::EnsureOpen() {
  if (m_inheritedAcrossFork) {
    m_inheritedAcrossFork = false;
    Close();
  }
  std::string path;
  if (!StorePath(path)) return ERROR_CANTOPEN;
  if (m_db != nullptr) {
    struct stat info;
    // A file deleted or replaced under us is another store: reopen at the path.
    if (path == m_path && stat(path.c_str(), &info) == 0 && info.st_dev == m_device &&
        info.st_ino == m_inode) {
      // Written by another than SQLite, in place: what we cached of it may be gone. (A
      // commit of another process does not change the file; its checkpoint does, and
      // costs this only a fresh read.)
      if (info.st_size != m_size || info.st_mtim.tv_sec != m_modified.tv_sec ||
          info.st_mtim.tv_nsec != m_modified.tv_nsec) {
        sqlite3_db_release_memory(m_db);
        RememberFile(info);
      }
      return ERROR_SUCCESS;
    }
    Close();
  }
  return Open(path);
}

LONG CRegistryStore::Open(const std::string& path) {
  std::string file;
  LONG rc = CheckStoreTrust(path, file, m_refusal);
  if (rc != ERROR_SUCCESS) return rc;
  struct stat info;
  bool emptyOrNew = false;
  if (stat(file.c_str(), &info) != 0) {
    if (errno != ENOENT) return FromErrno(errno);
    if (rc = MakeParentFolders(file); rc != ERROR_SUCCESS) return rc;
    bool made = false;
    if (rc = MakeStoreFile(file, made); rc != ERROR_SUCCESS) return rc;
    // A log left by a store deleted from this path belongs to that store; one who still
    // has it open keeps it by its descriptors.
    if (made)
      for (const char* suffix : {"-wal", "-shm", "-journal"}) unlink((file + suffix).c_str());
    emptyOrNew = true;
  } else {
    emptyOrNew = info.st_size == 0;
  }
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(
      file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (opened != SQLITE_OK) {
    rc = FromSqlite(opened, db ? sqlite3_system_errno(db) : 0);
    sqlite3_close(db);
    return rc;
  }
  sqlite3_busy_handler(db, &CRegistryStore::WaitWhileBusy, this);
  sqlite3_create_function_v2(db, kCurrentBootFunction, 0,
                             SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                             &CRegistryStore::CurrentBoot, nullptr, nullptr, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // The log and its index outlive the last connection: a reader that may not create files
  // in the store's folder can open a store in WAL mode only while they exist.
  int persist = 1;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  // Closing never writes the file: it may be damaged, or another file by now.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  m_db = db;
  m_path = path;
  m_file = file;
  rc = CheckOrCreateSchema(emptyOrNew);
  if (rc == ERROR_SUCCESS) {
    m_pin = open(file.c_str(), O_PATH | O_CLOEXEC);
    if (m_pin < 0 || fstat(m_pin, &info) != 0) rc = FromErrno(errno);
  }
  if (rc != ERROR_SUCCESS) {
    Close();
    return rc;
  }
  RememberFile(info);
  return ERROR_SUCCESS;
}

// Accepts only a store of ours, or an empty file to make one. Anything else is left
// untouched, and a damaged store is refused before anything is written to it. SQLite reads
// a file shorter than its header as an empty database, so emptiness is the file's size.
LONG CRegistryStore::CheckOrCreateSchema(bool emptyOrNew) {
  LONG rc = Exec("BEGIN");
  if (rc != ERROR_SUCCESS) return rc;
  int applicationId = 0;
  int tables = 0;
  rc = QueryInt("PRAGMA application_id", applicationId);
  if (rc != ERROR_SUCCESS) return rc;
  rc = QueryInt("SELECT count(*) FROM sqlite_master", tables);
  if (rc != ERROR_SUCCESS) return rc;
  Exec("COMMIT");
  if (applicationId == 0 && tables == 0) {
    if (!emptyOrNew) return ERROR_BADDB;
    rc = CreateSchema();
    if (rc != ERROR_SUCCESS) return rc;
  } else if (applicationId != kApplicationId) {
    return ERROR_BADDB;
  }

  rc = Exec("BEGIN");
  if (rc != ERROR_SUCCESS) return rc;
  {
    CBoundStatement check = Query("PRAGMA quick_check(1)");
    rc = check.Fetch(ERROR_REGISTRY_CORRUPT);
    if (rc == ERROR_SUCCESS && check.Bytes(0) != "ok") rc = ERROR_REGISTRY_CORRUPT;
  }
  if (rc == ERROR_SUCCESS) {
    CBoundStatement identity = Query(
        "SELECT (SELECT value FROM meta WHERE name = 'instance'),"
        " (SELECT count(*) FROM keys WHERE id IN (1, 2, 3)),"
        " (SELECT user_version FROM pragma_user_version),"
        " (SELECT coalesce((SELECT value FROM meta WHERE name = 'format'), 1))");
    rc = identity.Fetch(ERROR_BADDB);
    if (rc == ERROR_SUCCESS) {
      m_instance = static_cast<uint64_t>(identity.Int(0));
      m_format = static_cast<int>(identity.Int(3));
      if (m_instance == 0 || identity.Int(1) != 3 || identity.Int(2) > kSchemaVersion)
        rc = ERROR_BADDB;
    }
  }
  Exec("COMMIT");
  const bool writable = !sqlite3_db_readonly(m_db, "main");
  if (rc == ERROR_SUCCESS && writable) UseWriteAheadLog();
  if (rc == ERROR_SUCCESS && m_format < kStoreFormat && writable) rc = UpdateFormat();
  if (rc == ERROR_SUCCESS) rc = DropEarlierBootKeys();
  m_queries = &QueriesFor(m_format, m_hidesEarlierBoots);
  return rc;
}

// In WAL mode a reader never holds a writer out, nor a writer a reader: a user who can only
// read the store cannot keep the operator from changing it. The mode is the file's, so
// every process follows; a connection that cannot write it leaves it to one that can.
// Switching needs the file to itself: when a reader of the old mode holds it, the next open
// tries again, without waiting now.
void CRegistryStore::UseWriteAheadLog() {
  sqlite3_busy_handler(m_db, nullptr, nullptr);
  Exec("PRAGMA journal_mode = WAL");
  sqlite3_busy_handler(m_db, &CRegistryStore::WaitWhileBusy, this);
}

void CRegistryStore::CurrentBoot(sqlite3_context* context, int, sqlite3_value**) {
  const std::string& boot = BootId();
  if (boot.empty())
    sqlite3_result_null(context);
  else
    sqlite3_result_text(context, boot.data(), static_cast<int>(boot.size()), SQLITE_STATIC);
}

// Volatile keys of an earlier boot, and everything below them, go at the first open after
// the machine restarts. A connection that may not write them passes over them instead. A
// process that cannot read the boot's id (a mount namespace without it) cannot tell this
// boot's keys from an earlier one's: it drops none and passes over none.
LONG CRegistryStore::DropEarlierBootKeys() {
  m_hidesEarlierBoots = false;
  if (m_format < 3 || BootId().empty()) return ERROR_SUCCESS;
  int found = 0;
  LONG rc = QueryInt(
      "SELECT EXISTS(SELECT 1 FROM keys WHERE boot IS NOT NULL AND boot IS NOT current_boot())",
      found);
  if (rc != ERROR_SUCCESS || found == 0) return rc;
  m_hidesEarlierBoots = true;
  if (sqlite3_db_readonly(m_db, "main")) return ERROR_SUCCESS;
  static const char* const kDrop[] = {
      "WITH RECURSIVE doomed(id) AS ("
      " SELECT id FROM keys WHERE boot IS NOT NULL AND boot IS NOT current_boot()"
      " UNION SELECT keys.id FROM keys JOIN doomed ON keys.parent = doomed.id)"
      " DELETE FROM vals WHERE key IN doomed",
      "WITH RECURSIVE doomed(id) AS ("
      " SELECT id FROM keys WHERE boot IS NOT NULL AND boot IS NOT current_boot()"
      " UNION SELECT keys.id FROM keys JOIN doomed ON keys.parent = doomed.id)"
      " DELETE FROM keys WHERE id IN doomed"};
  rc = Exec("BEGIN IMMEDIATE");
  for (const char* sql : kDrop)
    if (rc == ERROR_SUCCESS) rc = Exec(sql);
  if (rc == ERROR_SUCCESS) rc = Exec("COMMIT");
  if (rc == ERROR_SUCCESS) {
    m_hidesEarlierBoots = false;
    return ERROR_SUCCESS;
  }
  if (m_db && !sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
  // Busy or not writable after all: they are passed over until a later open drops them.
  return m_broken ? rc : ERROR_SUCCESS;
}

// Brings the store to the current format in one transaction, unless another connection has
// done it meanwhile. A file this process may write but not journal stays as it is, read in
// its format.
LONG CRegistryStore::UpdateFormat() {
  LONG rc = Exec("BEGIN IMMEDIATE");
  if (rc == ERROR_ACCESS_DENIED || rc == ERROR_CANTOPEN) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  rc = QueryInt("SELECT coalesce((SELECT value FROM meta WHERE name = 'format'), 1)", m_format);
  for (int step = 0; rc == ERROR_SUCCESS && step < kFormatStepCount; ++step) {
    if (kFormatSteps[step].format <= m_format) continue;
    const int executed = sqlite3_exec(m_db, kFormatSteps[step].sql, nullptr, nullptr, nullptr);
    if (executed != SQLITE_OK) rc = Fail(executed);
  }
  if (rc == ERROR_SUCCESS)
    rc = Query(
             "INSERT INTO meta VALUES('format', ?1)"
             " ON CONFLICT(name) DO UPDATE SET value = excluded.value")
             .Bind(1, kStoreFormat)
             .Run();
  if (rc == ERROR_SUCCESS) rc = Exec("COMMIT");
  if (rc == ERROR_SUCCESS) {
    m_format = kStoreFormat;
    return ERROR_SUCCESS;
  }
  if (m_db && !sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
  QueryInt("SELECT coalesce((SELECT value FROM meta WHERE name = 'format'), 1)", m_format);
  return rc == ERROR_ACCESS_DENIED || rc == ERROR_CANTOPEN ? ERROR_SUCCESS : rc;
}

LONG CRegistryStore::CreateSchema() {
  LONG rc = Exec("BEGIN IMMEDIATE");
  if (rc != ERROR_SUCCESS) return rc;
  // Another process may have made the store while we waited for the write lock.
  int tables = 0;
  rc = QueryInt("SELECT count(*) FROM sqlite_master", tables);
  if (rc != ERROR_SUCCESS) return rc;
  if (tables != 0) return Exec("COMMIT");
  char* message = nullptr;
  const std::string script = std::string(kSchema) + "INSERT INTO meta VALUES('instance', " +
                             std::to_string(static_cast<int64_t>(NewInstanceId())) + ");" +
                             "PRAGMA application_id = " + std::to_string(kApplicationId) + ";" +
                             "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
  const int executed = sqlite3_exec(m_db, script.c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (executed != SQLITE_OK) {
    rc = Fail(executed);
    if (m_db) Exec("ROLLBACK");
    return rc;
  }
  rc = Exec("COMMIT");
  if (rc != ERROR_SUCCESS && m_db) Exec("ROLLBACK");
  return rc;
}

void CRegistryStore::Close() {
  for (auto& entry : m_statements) sqlite3_finalize(entry.second);
  m_statements.clear();
  sqlite3_close_v2(m_db);
  m_db = nullptr;
  if (m_pin >= 0) close(m_pin);
  m_pin = -1;
  m_path.clear();
  m_file.clear();
  m_instance = 0;
  m_format = 0;
  m_broken = false;
}

void CRegistryStore::AbandonAfterFork() {
  if (m_db) m_abandoned.push_back(m_db);
  m_db = nullptr;
  if (m_pin >= 0) close(m_pin);
  m_pin = -1;
  m_statements.clear();
  m_path.clear();
  m_file.clear();
  m_instance = 0;
  m_format = 0;
  m_broken = false;
}

// ---- Statements --------------------------------------------------------------------------

sqlite3_stmt* CRegistryStore::Statement(const char* sql, LONG& rc) {
  const auto it = m_statements.find(sql);
  if (it != m_statements.end()) {
    rc = ERROR_SUCCESS;
    return it->second;
  }
  sqlite3_stmt* statement = nullptr;
  const int prepared =
      sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  if (prepared != SQLITE_OK) {
    sqlite3_finalize(statement);
    rc = Fail(prepared);
    return nullptr;
  }
  m_statements.emplace(sql, statement);
  rc = ERROR_SUCCESS;
  return statement;
}

CBoundStatement CRegistryStore::Query(const char* sql) {
  LONG rc = ERROR_CANTOPEN;
  sqlite3_stmt* statement = m_db != nullptr ? Statement(sql, rc) : nullptr;
  return CBoundStatement(statement, rc, m_broken);
}

LONG CRegistryStore::Exec(const char* sql) { return Query(sql).Run(); }

// Statements that always give a row; none means the file is not a store of ours.
LONG CRegistryStore::QueryInt(const char* sql, int& out) {
  CBoundStatement query = Query(sql);
  const LONG rc = query.Fetch(ERROR_BADDB);
  if (rc == ERROR_SUCCESS) out = static_cast<int>(query.Int(0));
  return rc;
}

LONG CRegistryStore::RowExists(const char* sql, int64_t id, bool& found) {
  CBoundStatement query = Query(sql);
  found = query.Bind(1, id).Next();
  return query.Status();
}

LONG CRegistryStore::Fail(int sqliteResult) { return FailedCall(m_db, sqliteResult, m_broken); }

// ---- Keys --------------------------------------------------------------------------------

LONG CRegistryStore::KeyExists(int64_t id, bool& exists) {
  return RowExists("SELECT 1 FROM keys WHERE id = ?1", id, exists);
}

LONG CRegistryStore::FindChild(int64_t parent, const std::string& folded, int64_t& child) {
  CBoundStatement query = Query(m_queries->findChild);
  const LONG rc = query.Bind(1, parent).Bind(2, folded).Fetch(ERROR_FILE_NOT_FOUND);
  if (rc == ERROR_SUCCESS) child = query.Int(0);
  return rc;
}

LONG CRegistryStore::CreateChild(int64_t parent, const std::string& name, bool isVolatile,
                                 int64_t& child) {
  const std::string folded = FoldName(name);
  {
    CBoundStatement insert = Query(
        "INSERT INTO keys(parent, name, folded, mtime, boot) VALUES(?1, ?2, ?3, ?4,"
        " CASE WHEN ?5 THEN current_boot() END)");
    const LONG rc = insert.Bind(1, parent)
                        .Bind(2, name)
                        .Bind(3, folded)
                        .Bind(4, FileTimeNow())
                        .Bind(5, isVolatile ? 1 : 0)
                        .Run();
    if (rc != ERROR_SUCCESS) return rc;
    child = sqlite3_last_insert_rowid(m_db);
  }
  return TouchKey(parent);
}

LONG CRegistryStore::LoadChildList(int64_t parent) {
  CBoundStatement query = Query(m_queries->childList);
  query.Bind(1, parent);
  m_listedChildren.valid = false;
  m_listedChildren.children.clear();
  while (query.Next()) m_listedChildren.children.emplace_back(query.Bytes(0), query.Int(1));
  if (query.Status() != ERROR_SUCCESS) return query.Status();
  m_listedChildren.parent = parent;
  m_listedChildren.valid = true;
  return ERROR_SUCCESS;
}

void CRegistryStore::ForgetLists() {
  m_listedChildren.valid = false;
  m_listedChildren.children.clear();
  m_listedValues.valid = false;
  m_listedValues.values.clear();
}

LONG CRegistryStore::ChildAt(int64_t parent, DWORD index, std::string& name, int64_t& writeTime) {
  const bool listed = m_listedChildren.valid && m_listedChildren.parent == parent;
  if (m_threadTransaction && (listed || index > 0)) {
    if (!listed) {
      if (const LONG loaded = LoadChildList(parent); loaded != ERROR_SUCCESS) return loaded;
    }
    if (index >= m_listedChildren.children.size()) return ERROR_NO_MORE_ITEMS;
    name = m_listedChildren.children[index].first;
    writeTime = m_listedChildren.children[index].second;
    return ERROR_SUCCESS;
  }
  CBoundStatement query = Query(m_queries->childAt);
  const LONG rc = query.Bind(1, parent).Bind(2, index).Fetch(ERROR_NO_MORE_ITEMS);
  if (rc != ERROR_SUCCESS) return rc;
  name = query.Bytes(0);
  writeTime = query.Int(1);
  return ERROR_SUCCESS;
}

LONG CRegistryStore::IsVolatile(int64_t id, bool& isVolatile) {
  return RowExists("SELECT 1 FROM keys WHERE id = ?1 AND boot IS NOT NULL", id, isVolatile);
}

LONG CRegistryStore::HasChildren(int64_t id, bool& has) {
  return RowExists("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1", id, has);
}

LONG CRegistryStore::DeleteKey(int64_t id) {
  for (const char* sql : {"DELETE FROM vals WHERE key = ?1", "DELETE FROM keys WHERE id = ?1"}) {
    const LONG rc = Query(sql).Bind(1, id).Run();
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

LONG CRegistryStore::TouchKey(int64_t id) {
  return Query("UPDATE keys SET mtime = ?2 WHERE id = ?1").Bind(1, id).Bind(2, FileTimeNow()).Run();
}

// ---- Values ------------------------------------------------------------------------------

namespace {

// A row of (name, type, data) from vals.
void ReadValueRow(const CBoundStatement& row, SValue& value) {
  value.name = row.Bytes(0);
  value.type = static_cast<DWORD>(row.Int(1));
  value.data = row.Bytes(2);
}

}  // namespace

LONG CRegistryStore::GetValue(int64_t key, const std::string& folded, SValue& value) {
  CBoundStatement query = Query("SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2");
  const LONG rc = query.Bind(1, key).Bind(2, folded).Fetch(ERROR_FILE_NOT_FOUND);
  if (rc == ERROR_SUCCESS) ReadValueRow(query, value);
  return rc;
}

LONG CRegistryStore::LoadValueList(int64_t key) {
  CBoundStatement query = Query(m_queries->valueList);
  query.Bind(1, key);
  m_listedValues.valid = false;
  m_listedValues.values.clear();
  while (query.Next()) {
    m_listedValues.values.emplace_back();
    ReadValueRow(query, m_listedValues.values.back());
  }
  if (query.Status() != ERROR_SUCCESS) return query.Status();
  m_listedValues.key = key;
  m_listedValues.valid = true;
  return ERROR_SUCCESS;
}

LONG CRegistryStore::ValueAt(int64_t key, DWORD index, SValue& value) {
  const bool listed = m_listedValues.valid && m_listedValues.key == key;
  if (m_threadTransaction && (listed || index > 0)) {
    if (!listed) {
      if (const LONG loaded = LoadValueList(key); loaded != ERROR_SUCCESS) return loaded;
    }
    if (index >= m_listedValues.values.size()) return ERROR_NO_MORE_ITEMS;
    value = m_listedValues.values[index];
    return ERROR_SUCCESS;
  }
  CBoundStatement query = Query(m_queries->valueAt);
  const LONG rc = query.Bind(1, key).Bind(2, index).Fetch(ERROR_NO_MORE_ITEMS);
  if (rc == ERROR_SUCCESS) ReadValueRow(query, value);
  return rc;
}

LONG CRegistryStore::SetValue(int64_t key, const std::string& name, DWORD type, const void* data,
                              size_t size) {
  const std::string folded = FoldName(name);
  // Overwriting keeps the name as first spelt and the value's place, as Windows does.
  const LONG rc =
      Query(
          "INSERT INTO vals(key, name, folded, type, data, seq) VALUES(?1, ?2, ?3, ?4, ?5,"
          " (SELECT coalesce(max(seq), 0) + 1 FROM vals WHERE key = ?1))"
          " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data")
          .Bind(1, key)
          .Bind(2, name)
          .Bind(3, folded)
          .Bind(4, type)
          .BindBlob(5, data, size)
          .Run();
  return rc != ERROR_SUCCESS ? rc : TouchKey(key);
}

LONG CRegistryStore::DeleteValue(int64_t key, const std::string& folded) {
  const LONG rc =
      Query("DELETE FROM vals WHERE key = ?1 AND folded = ?2").Bind(1, key).Bind(2, folded).Run();
  if (rc != ERROR_SUCCESS) return rc;
  if (sqlite3_changes(m_db) == 0) return ERROR_FILE_NOT_FOUND;
  return TouchKey(key);
}

LONG CRegistryStore::WatchedDigest(int64_t key, bool subtree, DWORD filter, uint64_t& digest) {
  static const char* const kNames[2] = {
      "SELECT id, name FROM keys WHERE parent = ?1",
      "WITH RECURSIVE below(id, name) AS (SELECT id, name FROM keys WHERE parent = ?1"
      " UNION ALL SELECT k.id, k.name FROM keys k JOIN below ON k.parent = below.id)"
      " SELECT id, name FROM below"};
  static const char* const kValues[2] = {
      "SELECT key, name, type, data FROM vals WHERE key = ?1",
      "WITH RECURSIVE scope(id) AS (SELECT ?1"
      " UNION ALL SELECT k.id FROM keys k JOIN scope ON k.parent = scope.id)"
      " SELECT v.key, v.name, v.type, v.data FROM vals v JOIN scope ON v.key = scope.id"};
  digest = 0;
  if (filter & REG_NOTIFY_CHANGE_NAME) {
    CBoundStatement names = Query(kNames[subtree]);
    names.Bind(1, key);
    while (names.Next()) digest += RowDigest('k', names.Int(0), 0, names.Bytes(1), std::string());
    if (names.Status() != ERROR_SUCCESS) return names.Status();
  }
  if (filter & REG_NOTIFY_CHANGE_LAST_SET) {
    CBoundStatement values = Query(kValues[subtree]);
    values.Bind(1, key);
    while (values.Next())
      digest += RowDigest('v', values.Int(0), values.Int(2), values.Bytes(1), values.Bytes(3));
    if (values.Status() != ERROR_SUCCESS) return values.Status();
  }
  return ERROR_SUCCESS;
}

}  // namespace orvane_registry
