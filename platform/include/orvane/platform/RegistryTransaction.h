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
ORVANE_PLATFORM_API LONG WINAPI OrvaneRegBeginTransaction(void);
// Several reads from one consistent state of the store, which a writer in another process
// can never show half-done (a settings load reads so). A write among them is made in a
// transaction of its own, after which the reads go on from a new snapshot. It ends with
// Commit or Rollback, as the transaction above. Other threads' calls wait meanwhile.
ORVANE_PLATFORM_API LONG WINAPI OrvaneRegBeginReadTransaction(void);
// Commits; on failure everything is rolled back. Either way the transaction is over.
// ERROR_INVALID_FUNCTION when the calling thread has none open.
ORVANE_PLATFORM_API LONG WINAPI OrvaneRegCommitTransaction(void);
ORVANE_PLATFORM_API LONG WINAPI OrvaneRegRollbackTransaction(void);

// A read snapshot for the life of the object, for C++ callers; without one (the store is
// unusable) the calls inside run one transaction each, as always.
class CRegistryReadSnapshot {
 public:
  CRegistryReadSnapshot() : m_open(OrvaneRegBeginReadTransaction() == ERROR_SUCCESS) {}
  ~CRegistryReadSnapshot() {
    if (m_open) OrvaneRegRollbackTransaction();
  }
  CRegistryReadSnapshot(const CRegistryReadSnapshot&) = delete;
  CRegistryReadSnapshot& operator=(const CRegistryReadSnapshot&) = delete;

 private:
  const bool m_open;
};
