#include "RegistryStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <orvane/platform/kernel.h>

#include "../kernel/ForkHandlers.h"
#include "RegistryName.h"

namespace orvane_registry {

namespace {

// 'ORVR' in the database header marks a file as a registry store.
constexpr int kApplicationId = 0x4F525652;
constexpr int kSchemaVersion = 1;

const char* const kSchema =
    "CREATE TABLE keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " mtime INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE(parent, folded));"
    "CREATE TABLE vals("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key, folded)) WITHOUT ROWID;"
    "CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;"
    "INSERT INTO keys(id, parent, name, folded) VALUES"
    " (1, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),"
    " (2, 1, 'Software', 'SOFTWARE'),"
    " (3, 2, 'Classes', 'CLASSES');";

// FILETIME ticks (100 ns since 1601) of now, for the keys' last write times.
int64_t FileTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) |
                              now.dwLowDateTime);
}

LONG FromSqlite(int rc, int systemErrno) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_NOTADB:
      return ERROR_BADDB;
    case SQLITE_CORRUPT:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_FULL:
      return ERROR_CANTWRITE;
    case SQLITE_NOMEM:
      return ERROR_OUTOFMEMORY;
    case SQLITE_TOOBIG:
      return ERROR_INVALID_PARAMETER;
    case SQLITE_CANTOPEN:
      if (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS)
        return ERROR_ACCESS_DENIED;
      return ERROR_CANTOPEN;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

LONG FromErrno(int error) {
  if (error == EACCES || error == EPERM || error == EROFS) return ERROR_ACCESS_DENIED;
  if (error == ENOSPC || error == EDQUOT) return ERROR_CANTWRITE;
  return ERROR_CANTOPEN;
}

// The store's location, read afresh so that a changed ORVANE_REGISTRY takes effect.
bool StorePath(std::string& path) {
  if (const char* explicitPath = std::getenv("ORVANE_REGISTRY"); explicitPath && *explicitPath) {
    path = explicitPath;
    return true;
  }
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    path = std::string(data) + "/orvane/registry.db";
    return true;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return false;
  path = std::string(home) + "/.local/share/orvane/registry.db";
  return true;
}

LONG MakeParentFolders(const std::string& path) {
  for (size_t cut = path.find('/', 1); cut != std::string::npos; cut = path.find('/', cut + 1)) {
    const std::string folder = path.substr(0, cut);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return FromErrno(errno);
  }
  return ERROR_SUCCESS;
}

uint64_t NewInstanceId() {
  std::random_device device;
  const uint64_t id =
      (static_cast<uint64_t>(device()) << 32) ^ device() ^ static_cast<uint64_t>(FileTimeNow());
  return id == 0 ? 1 : id;
}

// Resets a cached statement when the step that used it is done.
class CStatementUse {
 public:
  explicit CStatementUse(sqlite3_stmt* statement) : m_statement(statement) {}
  ~CStatementUse() {
    if (m_statement) {
      sqlite3_reset(m_statement);
      sqlite3_clear_bindings(m_statement);
    }
  }
  CStatementUse(const CStatementUse&) = delete;
  CStatementUse& operator=(const CStatementUse&) = delete;

 private:
  sqlite3_stmt* m_statement;
};

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string ColumnBytes(sqlite3_stmt* statement, int column) {
  const void* bytes = sqlite3_column_blob(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  return bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size))
               : std::string();
}

// A row of (name, type, data) from vals.
void ReadValueRow(sqlite3_stmt* statement, SValue& value) {
  value.name = ColumnBytes(statement, 0);
  value.type = static_cast<DWORD>(sqlite3_column_int64(statement, 1));
  value.data = ColumnBytes(statement, 2);
}

}  // namespace

CRegistryStore& CRegistryStore::Instance() {
  // Never destroyed: threads of other libraries may still call in during exit.
  static CRegistryStore* const store = new CRegistryStore;
  return *store;
}

CRegistryStore::CRegistryStore() {
  orvane::kernel::RegisterPlatformForkHandlers(&CRegistryStore::BeforeFork,
                                               &CRegistryStore::AfterForkParent,
                                               &CRegistryStore::AfterForkChild);
}

void CRegistryStore::BeforeFork() { Instance().Lock(); }

void CRegistryStore::AfterForkParent() { Instance().Unlock(); }

void CRegistryStore::AfterForkChild() {
  CRegistryStore& store = Instance();
  store.AbandonAfterFork();
  // A transaction of the forking thread stays with the parent's connection.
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

LONG CRegistryStore::Enter(bool write) {
  if (m_threadTransaction && m_readSnapshot && write) {
    // A snapshot cannot become a writer without risking SQLITE_BUSY at once: end it, write
    // in a transaction of its own, and take a new snapshot after (Leave).
    m_snapshotChildren.valid = false;
    Exec("COMMIT");
    const LONG rc = Exec("BEGIN IMMEDIATE");
    if (rc != ERROR_SUCCESS) Exec("BEGIN");
    return rc;
  }
  if (m_threadTransaction) return write ? Exec("SAVEPOINT call") : ERROR_SUCCESS;
  LONG rc = EnsureOpen();
  if (rc != ERROR_SUCCESS) return rc;
  return Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

LONG CRegistryStore::Leave(bool write, LONG rc) {
  if (m_threadTransaction && m_readSnapshot && write) {
    if (rc == ERROR_SUCCESS) rc = Exec("COMMIT");
    if (m_db && !sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
    m_snapshotChildren.valid = false;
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
    if (rc == ERROR_SUCCESS) return rc;
  }
  if (m_db && !sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
  return rc;
}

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

LONG CRegistryStore::EnsureOpen() {
  std::string path;
  if (!StorePath(path)) return ERROR_CANTOPEN;
  if (m_db != nullptr) {
    struct stat info;
    // A file deleted or replaced under us is another store: reopen at the path.
    if (path == m_path && stat(path.c_str(), &info) == 0 && info.st_dev == m_device &&
        info.st_ino == m_inode)
      return ERROR_SUCCESS;
    Close();
  }
  return Open(path);
}

LONG CRegistryStore::Open(const std::string& path) {
  struct stat info;
  bool emptyOrNew = false;
  if (stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return FromErrno(errno);
    if (const LONG rc = MakeParentFolders(path); rc != ERROR_SUCCESS) return rc;
    emptyOrNew = true;
  } else {
    emptyOrNew = info.st_size == 0;
  }
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (opened != SQLITE_OK) {
    const LONG rc = FromSqlite(opened, db ? sqlite3_system_errno(db) : 0);
    sqlite3_close(db);
    return rc;
  }
  sqlite3_busy_handler(db, &CRegistryStore::WaitWhileBusy, this);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  m_db = db;
  m_path = path;
  LONG rc = CheckOrCreateSchema(emptyOrNew);
  if (rc == ERROR_SUCCESS) {
    m_pin = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (m_pin < 0 || fstat(m_pin, &info) != 0) rc = FromErrno(errno);
  }
  if (rc != ERROR_SUCCESS) {
    Close();
    return rc;
  }
  m_device = info.st_dev;
  m_inode = info.st_ino;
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
    sqlite3_stmt* s = Statement("PRAGMA quick_check(1)", rc);
    if (!s) return rc;
    CStatementUse use(s);
    const int step = sqlite3_step(s);
    if (step != SQLITE_ROW) return Fail(step);
    const unsigned char* verdict = sqlite3_column_text(s, 0);
    if (!verdict || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0)
      rc = ERROR_REGISTRY_CORRUPT;
  }
  if (rc == ERROR_SUCCESS) {
    sqlite3_stmt* s = Statement(
        "SELECT (SELECT value FROM meta WHERE name = 'instance'),"
        " (SELECT count(*) FROM keys WHERE id IN (1, 2, 3)),"
        " (SELECT user_version FROM pragma_user_version)",
        rc);
    if (!s) return rc;
    CStatementUse use(s);
    const int step = sqlite3_step(s);
    if (step != SQLITE_ROW) return Fail(step);
    m_instance = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
    if (m_instance == 0 || sqlite3_column_int(s, 1) != 3 ||
        sqlite3_column_int(s, 2) > kSchemaVersion)
      rc = ERROR_BADDB;
  }
  Exec("COMMIT");
  return rc;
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
  m_instance = 0;
  m_broken = false;
}

void CRegistryStore::AbandonAfterFork() {
  if (m_db) m_abandoned.push_back(m_db);
  m_db = nullptr;
  if (m_pin >= 0) close(m_pin);
  m_pin = -1;
  m_statements.clear();
  m_path.clear();
  m_instance = 0;
  m_broken = false;
}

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

LONG CRegistryStore::Exec(const char* sql) {
  if (m_db == nullptr) return ERROR_CANTOPEN;
  LONG rc = ERROR_SUCCESS;
  sqlite3_stmt* s = Statement(sql, rc);
  if (!s) return rc;
  CStatementUse use(s);
  const int step = sqlite3_step(s);
  return step == SQLITE_DONE || step == SQLITE_ROW ? ERROR_SUCCESS : Fail(step);
}

LONG CRegistryStore::QueryInt(const char* sql, int& out) {
  LONG rc;
  sqlite3_stmt* s = Statement(sql, rc);
  if (!s) return rc;
  CStatementUse use(s);
  const int step = sqlite3_step(s);
  if (step != SQLITE_ROW) return Fail(step);
  out = sqlite3_column_int(s, 0);
  return ERROR_SUCCESS;
}

LONG CRegistryStore::RowExists(const char* sql, int64_t id, bool& found) {
  LONG rc;
  sqlite3_stmt* s = Statement(sql, rc);
  if (!s) return rc;
  CStatementUse use(s);
  sqlite3_bind_int64(s, 1, id);
  const int step = sqlite3_step(s);
  if (step != SQLITE_ROW && step != SQLITE_DONE) return Fail(step);
  found = step == SQLITE_ROW;
  return ERROR_SUCCESS;
}

// Maps a failed step to a Win32 code. A store that turns out to be damaged is closed once
// the call is over, so that the next call reopens and checks it rather than writing to it.
LONG CRegistryStore::Fail(int sqliteResult) {
  const LONG rc = FromSqlite(sqliteResult, m_db ? sqlite3_system_errno(m_db) : 0);
  if (rc == ERROR_REGISTRY_CORRUPT || rc == ERROR_BADDB || rc == ERROR_REGISTRY_IO_FAILED)
    m_broken = true;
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
  m_snapshotChildren.valid = false;
  return ERROR_SUCCESS;  // the lock stays taken until the transaction ends
}

LONG CRegistryStore::EndThreadTransaction(bool commit) {
  if (!OwnedByMe() || !m_threadTransaction) return ERROR_INVALID_FUNCTION;
  m_threadTransaction = false;
  LONG rc = m_db ? ERROR_SUCCESS : ERROR_CANTOPEN;
  if (m_readSnapshot) {
    // Nothing to keep or undo: a snapshot only read.
    m_readSnapshot = false;
    m_snapshotChildren.valid = false;
    commit = false;
    rc = ERROR_SUCCESS;
  }
  if (m_db && commit) rc = Exec("COMMIT");
  if (m_db && !sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
  if (m_broken) Close();
  Unlock();
  return rc;
}

LONG CRegistryStore::KeyExists(int64_t id, bool& exists) {
  return RowExists("SELECT 1 FROM keys WHERE id = ?1", id, exists);
}

LONG CRegistryStore::FindChild(int64_t parent, const std::string& folded, int64_t& child) {
  LONG rc;
  sqlite3_stmt* s = Statement("SELECT id FROM keys WHERE parent = ?1 AND folded = ?2", rc);
  if (!s) return rc;
  CStatementUse use(s);
  sqlite3_bind_int64(s, 1, parent);
  BindText(s, 2, folded);
  const int step = sqlite3_step(s);
  if (step == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (step != SQLITE_ROW) return Fail(step);
  child = sqlite3_column_int64(s, 0);
  return ERROR_SUCCESS;
}

LONG CRegistryStore::CreateChild(int64_t parent, const std::string& name, int64_t& child) {
  LONG rc;
  sqlite3_stmt* s =
      Statement("INSERT INTO keys(parent, name, folded, mtime) VALUES(?1, ?2, ?3, ?4)", rc);
  if (!s) return rc;
  {
    CStatementUse use(s);
    const std::string folded = FoldName(name);
    sqlite3_bind_int64(s, 1, parent);
    BindText(s, 2, name);
    BindText(s, 3, folded);
    sqlite3_bind_int64(s, 4, FileTimeNow());
    const int step = sqlite3_step(s);
    if (step != SQLITE_DONE) return Fail(step);
    child = sqlite3_last_insert_rowid(m_db);
  }
  return TouchKey(parent);
}

LONG CRegistryStore::LoadChildList(int64_t parent) {
  LONG rc;
  sqlite3_stmt* s =
      Statement("SELECT name, mtime FROM keys WHERE parent = ?1 ORDER BY folded", rc);
  if (!s) return rc;
  CStatementUse use(s);
  sqlite3_bind_int64(s, 1, parent);
  m_snapshotChildren.valid = false;
  m_snapshotChildren.children.clear();
  int step;
  while ((step = sqlite3_step(s)) == SQLITE_ROW)
    m_snapshotChildren.children.emplace_back(ColumnBytes(s, 0), sqlite3_column_int64(s, 1));
  if (step != SQLITE_DONE) return Fail(step);
  m_snapshotChildren.parent = parent;
  m_snapshotChildren.valid = true;
  return ERROR_SUCCESS;
}

LONG CRegistryStore::ChildAt(int64_t parent, DWORD index, std::string& name, int64_t& writeTime) {
  if (m_readSnapshot) {
    if (!m_snapshotChildren.valid || m_snapshotChildren.parent != parent) {
      if (const LONG loaded = LoadChildList(parent); loaded != ERROR_SUCCESS) return loaded;
    }
    if (index >= m_snapshotChildren.children.size()) return ERROR_NO_MORE_ITEMS;
    name = m_snapshotChildren.children[index].first;
    writeTime = m_snapshotChildren.children[index].second;
    return ERROR_SUCCESS;
  }
  LONG rc;
  sqlite3_stmt* s = Statement(
      "SELECT name, mtime FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2", rc);
  if (!s) return rc;
  CStatementUse use(s);
  sqlite3_bind_int64(s, 1, parent);
  sqlite3_bind_int64(s, 2, index);
  const int step = sqlite3_step(s);
  if (step == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (step != SQLITE_ROW) return Fail(step);
  name = ColumnBytes(s, 0);
  writeTime = sqlite3_column_int64(s, 1);
  return ERROR_SUCCESS;
}

LONG CRegistryStore::HasChildren(int64_t id, bool& has) {
  return RowExists("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1", id, has);
}

LONG CRegistryStore::DeleteKey(int64_t id) {
  LONG rc;
  for (const char* sql : {"DELETE FROM vals WHERE key = ?1", "DELETE FROM keys WHERE id = ?1"}) {
    sqlite3_stmt* s = Statement(sql, rc);
    if (!s) return rc;
    CStatementUse use(s);
    sqlite3_bind_int64(s, 1, id);
    const int step = sqlite3_step(s);
    if (step != SQLITE_DONE) return Fail(step);
  }
  return ERROR_SUCCESS;
}

LONG CRegistryStore::GetValue(int64_t key, const std::string& folded, SValue& value) {
  LONG rc;
  sqlite3_stmt* s =
      Statement("SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2", rc);
  if (!s) return rc;
  CStatementUse use(s);
  sqlite3_bind_int64(s, 1, key);
  BindText(s, 2, folded);
  const int step = sqlite3_step(s);
  if (step == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (step != SQLITE_ROW) return Fail(step);
  ReadValueRow(s, value);
  return ERROR_SUCCESS;
}

LONG CRegistryStore::ValueAt(int64_t key, DWORD index, SValue& value) {
  LONG rc;
  sqlite3_stmt* s = Statement(
      "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY folded LIMIT 1 OFFSET ?2", rc);
  if (!s) return rc;
  CStatementUse use(s);
  sqlite3_bind_int64(s, 1, key);
  sqlite3_bind_int64(s, 2, index);
  const int step = sqlite3_step(s);
  if (step == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (step != SQLITE_ROW) return Fail(step);
  ReadValueRow(s, value);
  return ERROR_SUCCESS;
}

LONG CRegistryStore::SetValue(int64_t key, const std::string& name, DWORD type, const void* data,
                              size_t size) {
  if (size > static_cast<size_t>(INT32_MAX)) return ERROR_INVALID_PARAMETER;
  LONG rc;
  // Overwriting keeps the name as first spelt, as Windows does.
  sqlite3_stmt* s = Statement(
      "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
      " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data",
      rc);
  if (!s) return rc;
  {
    CStatementUse use(s);
    const std::string folded = FoldName(name);
    sqlite3_bind_int64(s, 1, key);
    BindText(s, 2, name);
    BindText(s, 3, folded);
    sqlite3_bind_int64(s, 4, type);
    sqlite3_bind_blob(s, 5, size ? data : "", static_cast<int>(size), SQLITE_STATIC);
    const int step = sqlite3_step(s);
    if (step != SQLITE_DONE) return Fail(step);
  }
  return TouchKey(key);
}

LONG CRegistryStore::DeleteValue(int64_t key, const std::string& folded) {
  LONG rc;
  sqlite3_stmt* s = Statement("DELETE FROM vals WHERE key = ?1 AND folded = ?2", rc);
  if (!s) return rc;
  {
    CStatementUse use(s);
    sqlite3_bind_int64(s, 1, key);
    BindText(s, 2, folded);
    const int step = sqlite3_step(s);
    if (step != SQLITE_DONE) return Fail(step);
    if (sqlite3_changes(m_db) == 0) return ERROR_FILE_NOT_FOUND;
  }
  return TouchKey(key);
}

LONG CRegistryStore::TouchKey(int64_t id) {
  LONG rc;
  sqlite3_stmt* s = Statement("UPDATE keys SET mtime = ?2 WHERE id = ?1", rc);
  if (!s) return rc;
  CStatementUse use(s);
  sqlite3_bind_int64(s, 1, id);
  sqlite3_bind_int64(s, 2, FileTimeNow());
  const int step = sqlite3_step(s);
  return step == SQLITE_DONE ? ERROR_SUCCESS : Fail(step);
}

}  // namespace orvane_registry
