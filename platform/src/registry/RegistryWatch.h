// The change notifications of the process's registry keys (RegNotifyChangeKeyValue).
//
// A request keeps a digest of what it watches, taken when it was made. One thread, started
// with a request and ended once none is left, sleeps until inotify reports a write to the
// store's file, or its deletion or replacement; it then compares each request's digest with
// the store's. A
// request whose content differs, whose key is gone, or whose store is no longer the
// process's store has its event signalled and ends; requests ended together are signalled
// in the order they were made. Nothing runs while nobody writes the store, except where
// inotify cannot see every write: the thread then looks at the file's identity, size, time
// and change counter, every 50 ms where inotify cannot watch it (no descriptor or watch
// left), every second where other machines may write it (a network file system).
//
// The requests and stores are guarded by the store's lock (CRegistryStore), which fork also
// holds; the thread's descriptors are made before it starts, and closed by it, under that
// lock, as it ends. The library is never unloaded (it is linked -z nodelete), so a thread
// that is ending never runs in code that is gone.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "../kernel/KernelObjects.h"
#include "RegistryHandleTable.h"

namespace orvane_registry {

struct SWatchRequest {
  HKEY handle = nullptr;
  SKeyRef key;
  bool subtree = false;
  DWORD filter = 0;
  uint64_t digest = 0;
  orvane::kernel::ObjectRef event;
};

class CRegistryWatch {
 public:
  static CRegistryWatch& Instance();
  // The watch if a request was ever made in this process; never makes one.
  static CRegistryWatch* Existing();

  // Inside a read of the store, with the request's digest taken in that read. ERROR_SUCCESS,
  // or ERROR_NO_SYSTEM_RESOURCES when the watching thread cannot be started.
  LONG Add(SWatchRequest request);
  // With the store's lock held: the requests made on a handle end as it closes.
  void HandleClosed(HKEY handle);

 private:
  // A store file that requests watch, and how its writes are noticed.
  struct SStore {
    std::string path;
    dev_t device = 0;  // the file watched
    ino_t inode = 0;
    int watch = -1;       // its inotify watch; -1: polled
    bool shared = false;  // other machines may write it: polled too
    std::string signature;
  };
  struct SRequest {
    std::string storePath;
    SWatchRequest watch;
  };

  CRegistryWatch() = default;
  LONG StartThread();
  void WatchStore(const std::string& path);
  void Unwatch(SStore& store);
  void ForgetUnwatchedStores();
  // Signals and drops the requests for which ends() holds, in the order they were made.
  template <class Predicate>
  void EndRequests(Predicate ends);

  static void* ThreadMain(void* self);
  bool EndThreadIfIdle();
  void CloseDescriptors();
  // Has the thread look again at once.
  void Wake();
  // Until inotify has events, a polled store is due, or a wake.
  void Sleep();
  // Reads inotify's events: whether they concern a watched store, and for polled stores
  // whether their signature moved. With the store's lock held.
  bool StoresWritten();
  void CheckRequests();
  static void AfterForkInChild();

  std::vector<SRequest> m_requests;
  std::vector<SStore> m_stores;
  bool m_threadStarted = false;
  int m_inotify = -1;
  int m_wake = -1;  // an eventfd: a polled store was added
  std::atomic<int> m_polledStores{0};
  std::atomic<int> m_sharedStores{0};
};

}  // namespace orvane_registry
