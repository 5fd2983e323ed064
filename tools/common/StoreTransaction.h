// One verb's changes as one transaction of the store, rolled back unless committed: a
// failure half way, or a kill, leaves the store as it was.
#pragma once

#include <orvane/platform/RegistryTransaction.h>

namespace regtool {

class CStoreTransaction {
 public:
  CStoreTransaction() : m_rc(OrvaneRegBeginTransaction()) {}
  ~CStoreTransaction() {
    if (m_rc == ERROR_SUCCESS && !m_done) OrvaneRegRollbackTransaction();
  }
  CStoreTransaction(const CStoreTransaction&) = delete;
  CStoreTransaction& operator=(const CStoreTransaction&) = delete;

  LONG Status() const { return m_rc; }
  LONG Commit() {
    m_done = true;
    return OrvaneRegCommitTransaction();
  }

 private:
  LONG m_rc;
  bool m_done = false;
};

}  // namespace regtool
