// fork() for the platform and its callers: one pthread_atfork registration for the whole
// layer. Registering a caller's handlers here, rather than with pthread_atfork from the
// platform, keeps two things glibc would lose: the order against the platform's own
// handlers, and dropping them when the caller's library unloads (glibc does that only for
// the library that called pthread_atfork, which would be this one).
#include <dlfcn.h>
#include <pthread.h>

#include <new>
#include <vector>

#include "ForkHandlers.h"

namespace {

struct ForkHandlers {
  ORVANE_FORK_HANDLER prepare;
  ORVANE_FORK_HANDLER parent;
  ORVANE_FORK_HANDLER child;
  HMODULE module;  // where the handlers' code is
};

// The mutex is held from the prepare handlers to the parent's or child's, so the lists stay
// as they are across the fork; the child unlocks it with its only thread, the forking one.
struct ForkHandlerList {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  std::vector<ForkHandlers> platform;
  std::vector<ForkHandlers> callers;
};

void Prepare();
void AfterInParent();
void AfterInChild();

// Never destroyed: a thread may fork while the process exits.
ForkHandlerList& List() {
  static ForkHandlerList* const list = [] {
    auto* made = new ForkHandlerList;
    pthread_atfork(&Prepare, &AfterInParent, &AfterInChild);
    return made;
  }();
  return *list;
}

void RunPrepares(const std::vector<ForkHandlers>& handlers) {
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
    if (it->prepare != nullptr) it->prepare();
}

void RunParents(const std::vector<ForkHandlers>& handlers) {
  for (const ForkHandlers& entry : handlers)
    if (entry.parent != nullptr) entry.parent();
}

void RunChildren(const std::vector<ForkHandlers>& handlers) {
  for (const ForkHandlers& entry : handlers)
    if (entry.child != nullptr) entry.child();
}

void Prepare() {
  ForkHandlerList& list = List();
  pthread_mutex_lock(&list.mutex);
  RunPrepares(list.callers);
  RunPrepares(list.platform);
}

void AfterInParent() {
  ForkHandlerList& list = List();
  RunParents(list.platform);
  RunParents(list.callers);
  pthread_mutex_unlock(&list.mutex);
}

void AfterInChild() {
  ForkHandlerList& list = List();
  RunChildren(list.platform);
  RunChildren(list.callers);
  pthread_mutex_unlock(&list.mutex);
}

HMODULE ModuleOf(ORVANE_FORK_HANDLER handler) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(handler), &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

bool Add(std::vector<ForkHandlers>& handlers, const ForkHandlers& entry) {
  ForkHandlerList& list = List();
  pthread_mutex_lock(&list.mutex);
  bool added = true;
  try {
    handlers.push_back(entry);
  } catch (const std::bad_alloc&) {
    added = false;
  }
  pthread_mutex_unlock(&list.mutex);
  return added;
}

}  // namespace

namespace orvane {
namespace kernel {

void RegisterPlatformForkHandlers(ORVANE_FORK_HANDLER prepare, ORVANE_FORK_HANDLER parent,
                                  ORVANE_FORK_HANDLER child) {
  Add(List().platform, ForkHandlers{prepare, parent, child, nullptr});
}

}  // namespace kernel
}  // namespace orvane

WINBASEAPI BOOL WINAPI OrvaneRegisterForkHandlers(ORVANE_FORK_HANDLER prepare,
                                                  ORVANE_FORK_HANDLER parent,
                                                  ORVANE_FORK_HANDLER child) {
  const ORVANE_FORK_HANDLER any = prepare != nullptr ? prepare : parent != nullptr ? parent : child;
  if (any == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Add(List().callers, ForkHandlers{prepare, parent, child, ModuleOf(any)})) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI void WINAPI OrvaneUnregisterForkHandlers(HMODULE hModule) {
  if (hModule == nullptr) return;
  ForkHandlerList& list = List();
  pthread_mutex_lock(&list.mutex);
  std::vector<ForkHandlers>& callers = list.callers;
  for (auto it = callers.begin(); it != callers.end();)
    it = it->module == hModule ? callers.erase(it) : it + 1;
  pthread_mutex_unlock(&list.mutex);
}
