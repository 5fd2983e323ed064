// The store's failures as Win32 codes.
#pragma once

#include <sqlite3.h>

#include <orvane/platform/types.h>

namespace orvane_registry {

// An SQLite result (extended codes included) as a Win32 code; systemErrno refines a failure
// to open.
LONG FromSqlite(int sqliteResult, int systemErrno);
// A failed system call on the store's file or its folders.
LONG FromErrno(int error);
// A failed call on db, mapped. A store that turns out to be damaged sets damaged, so that its
// connection is closed once the call is over and the next call reopens and checks the file
// rather than writing to it.
LONG FailedCall(sqlite3* db, int sqliteResult, bool& damaged);

}  // namespace orvane_registry
