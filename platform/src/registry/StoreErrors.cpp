#include "StoreErrors.h"

#include <cerrno>

namespace orvane_registry {

LONG FromSqlite(int sqliteResult, int systemErrno) {
  switch (sqliteResult & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_NOTADB: return ERROR_BADDB;
    case SQLITE_CORRUPT: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_FULL: return ERROR_CANTWRITE;
    case SQLITE_NOMEM: return ERROR_OUTOFMEMORY;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    case SQLITE_CANTOPEN:
      if (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS)
        return ERROR_ACCESS_DENIED;
      return ERROR_CANTOPEN;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

LONG FromErrno(int error) {
  if (error == EACCES || error == EPERM || error == EROFS) return ERROR_ACCESS_DENIED;
  if (error == ENOSPC || error == EDQUOT) return ERROR_CANTWRITE;
  return ERROR_CANTOPEN;
}

LONG FailedCall(sqlite3* db, int sqliteResult, bool& damaged) {
  const LONG rc = FromSqlite(sqliteResult, db != nullptr ? sqlite3_system_errno(db) : 0);
  if (rc == ERROR_REGISTRY_CORRUPT || rc == ERROR_BADDB || rc == ERROR_REGISTRY_IO_FAILED)
    damaged = true;
  return rc;
}

}  // namespace orvane_registry
