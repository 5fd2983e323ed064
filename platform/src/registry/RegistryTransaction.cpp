#include <orvane/platform/RegistryTransaction.h>

#include "RegistryStore.h"

using orvane_registry::CRegistryStore;

WINBASEAPI LONG WINAPI OrvaneRegBeginTransaction(void) {
  return CRegistryStore::Instance().BeginThreadTransaction();
}

WINBASEAPI LONG WINAPI OrvaneRegBeginReadTransaction(void) {
  return CRegistryStore::Instance().BeginThreadTransaction(true);
}

WINBASEAPI LONG WINAPI OrvaneRegCommitTransaction(void) {
  return CRegistryStore::Instance().EndThreadTransaction(true);
}

WINBASEAPI LONG WINAPI OrvaneRegRollbackTransaction(void) {
  return CRegistryStore::Instance().EndThreadTransaction(false);
}
