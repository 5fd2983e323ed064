#include <atomic>
#include <mutex>

#include "registry/LogRegistry.h"

namespace {
typedef ACE_DLL_Singleton_T<CLogRegistry, ACE_SYNCH_MUTEX> Base;

// Constant-initialised and trivially destructible: usable at any time during load or unload.
std::mutex g_firstAccess;
std::atomic<CLogRegistry*> g_abandoned{nullptr};
}  // namespace

CLogRegistry* CLogRegistrySingleton::instance() {
  if (CLogRegistry* abandoned = g_abandoned.load(std::memory_order_acquire)) return abandoned;
  if (instance_i() != nullptr) return Base::instance();
  std::lock_guard<std::mutex> firstAccess(g_firstAccess);
  return Base::instance();
}

CLogRegistry* CLogRegistrySingleton::Existing() {
  if (CLogRegistry* abandoned = g_abandoned.load(std::memory_order_acquire)) return abandoned;
  return instance_i() != nullptr ? Base::instance() : nullptr;
}

void CLogRegistrySingleton::AbandonAtProcessExit() {
  std::lock_guard<std::mutex> firstAccess(g_firstAccess);
  CLogRegistry* registry = Existing();
  if (registry == nullptr) return;
  registry->PrepareForProcessExit();
  g_abandoned.store(registry, std::memory_order_release);
  // ACE's component now finds nothing to close; the process's end frees the registry.
  instance_i() = nullptr;
}
