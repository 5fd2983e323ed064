// Several registry calls as one transaction, for tools such as an importer: all of the
// calls take effect, or none. Not a Windows API.
//
// The transaction belongs to the calling thread: until it commits or rolls back, that
// thread's Reg* calls join it and other threads' registry calls wait. A call that fails
// inside it undoes only its own changes. Every Begin must be ended on the same thread.
#pragma once

#include "registry.h"

// ERROR_SUCCESS, or ERROR_ALREADY_EXISTS when the thread has one open, ERROR_BUSY when
// another process holds the store's write lock past the busy timeout, or a store error.
WINBASEAPI LONG WINAPI OrvaneRegBeginTransaction(void);
// Commits; on failure everything is rolled back. Either way the transaction is over.
// ERROR_INVALID_FUNCTION when the calling thread has none open.
WINBASEAPI LONG WINAPI OrvaneRegCommitTransaction(void);
WINBASEAPI LONG WINAPI OrvaneRegRollbackTransaction(void);
