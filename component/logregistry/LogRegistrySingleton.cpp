#include <atomic>
#include <mutex>

#include "logregistry/LogRegistry.h"

namespace {
// Constant-initialised and trivially destructible: usable at any time during load or unload.
std::mutex g_firstAccess;
std::atomic<CLogRegistry*> g_abandoned{nullptr};
}  // namespace

// The registry inside the singleton object that ACE's pointer named when it was read, so
// that a pointer cleared meanwhile (at process exit) never sends the caller back into ACE's
// accessor, which would make a second registry.
CLogRegistry* CLogRegistrySingleton::Contained(Base* singleton) {
  constexpr CLogRegistry Base::*kInstance = &CLogRegistrySingleton::instance_;
  return &(singleton->*kInstance);
}

CLogRegistry* CLogRegistrySingleton::instance() {
  if (CLogRegistry* abandoned = g_abandoned.load(std::memory_order_acquire)) return abandoned;
  if (Base* singleton = instance_i()) return Contained(singleton);
  std::lock_guard<std::mutex> firstAccess(g_firstAccess);
  if (CLogRegistry* abandoned = g_abandoned.load(std::memory_order_acquire)) return abandoned;
  return Base::instance();
}

CLogRegistry* CLogRegistrySingleton::Existing() {
  if (CLogRegistry* abandoned = g_abandoned.load(std::memory_order_acquire)) return abandoned;
  if (Base* singleton = instance_i()) return Contained(singleton);
  return g_abandoned.load(std::memory_order_acquire);
}

void CLogRegistrySingleton::AbandonAtProcessExit() {
  std::lock_guard<std::mutex> firstAccess(g_firstAccess);
  Base* singleton = instance_i();
  if (singleton == nullptr) return;
  CLogRegistry* registry = Contained(singleton);
  registry->PrepareForProcessExit();
  g_abandoned.store(registry, std::memory_order_release);
  // ACE's component now finds nothing to close; the process's end frees the registry.
  instance_i() = nullptr;
}

bool CLogRegistrySingleton::StopForUnload() {
  std::lock_guard<std::mutex> firstAccess(g_firstAccess);
  Base* singleton = instance_i();
  if (singleton == nullptr) return true;
  if (Contained(singleton)->StopThreads(CLogRegistry::kStopTimeoutMs)) return true;
  // ACE's component now finds nothing to close: the registry, its loggers and its threads'
  // objects stay allocated for whatever the stuck thread still does with them.
  instance_i() = nullptr;
  return false;
}
