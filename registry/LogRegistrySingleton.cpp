#include <mutex>

#include "registry/LogRegistry.h"

namespace {
// Constant-initialised and trivially destructible: usable at any time during load or unload.
std::mutex g_firstAccess;
}  // namespace

CLogRegistry* CLogRegistrySingleton::instance() {
  typedef ACE_DLL_Singleton_T<CLogRegistry, ACE_SYNCH_MUTEX> Base;
  if (instance_i() != nullptr) return Base::instance();
  std::lock_guard<std::mutex> firstAccess(g_firstAccess);
  return Base::instance();
}
