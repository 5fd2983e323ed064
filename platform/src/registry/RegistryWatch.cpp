#include "RegistryWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "../kernel/ForkHandlers.h"
#include "RegistryStore.h"
#include "StoreLocation.h"

namespace orvane_registry {

namespace {

const int kPollMs = 50;
// A store on a file system that other machines may write (NFS, SMB, FUSE, ...) raises no
// inotify event for their commits: such a store is looked at this often as well.
const int kSharedStorePollMs = 1000;

// File systems whose every writer is this machine's kernel, so that inotify sees them all.
bool OnlyLocalWriters(const std::string& path) {
  static const unsigned long kLocal[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // xfs
      0x9123683E,  // btrfs
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0x794C7630,  // overlayfs
      0xF2F52010,  // f2fs
      0x2FC12FC1,  // zfs
      0x52654973,  // reiserfs
      0x3153464A,  // jfs
      0xCA451A4E,  // bcachefs
  };
  struct statfs info;
  if (statfs(path.c_str(), &info) != 0) return false;
  for (unsigned long type : kLocal) {
    if (static_cast<unsigned long>(info.f_type) == type) return true;
  }
  return false;
}

// The file itself, never its folder: a folder such as /dev/shm may hold busy files of
// others, and every event there would wake every process. A writer changes the file (its
// log copied in) or at least its time once its commit can be read (see the store's
// Checkpoint), so a look after IN_MODIFY or IN_ATTRIB sees the commit; deletion and
// replacement change the link count (IN_ATTRIB) of the file we watch.
const uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// SQLite's header counts the commits made to the file in the rollback journal mode; in
// WAL mode the file's time tells.
const off_t kChangeCounterOffset = 24;

std::atomic<CRegistryWatch*> g_watch{nullptr};

CRegistryStore& Store() { return CRegistryStore::Instance(); }

// What a polling thread compares: which file is at the path, its size, time and change
// counter. Empty when there is no file.
std::string FileSignature(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::string();
  uint32_t counter = 0;
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file >= 0) {
    if (pread(file, &counter, sizeof counter, kChangeCounterOffset) != sizeof counter) counter = 0;
    close(file);
  }
  return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' +
         std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
         std::to_string(info.st_mtim.tv_nsec) + ':' + std::to_string(counter);
}

// Whether the request's key, or what it watches, is no longer as it was when it was made.
// Inside a read of the store.
bool Changed(const SWatchRequest& request) {
  if (request.key.storeInstance != 0 && request.key.storeInstance != Store().InstanceId())
    return true;
  bool exists = false;
  if (Store().KeyExists(request.key.keyId, exists) != ERROR_SUCCESS || !exists) return true;
  uint64_t digest = 0;
  if (Store().WatchedDigest(request.key.keyId, request.subtree, request.filter, digest) !=
      ERROR_SUCCESS)
    return true;
  return digest != request.digest;
}

}  // namespace

CRegistryWatch& CRegistryWatch::Instance() {
  // Never destroyed: its thread, and callers closing keys, may still use it while the
  // process exits. Made outside the store's lock, because registering fork handlers waits
  // for a fork in progress, which waits for that lock.
  static CRegistryWatch* const watch = [] {
    auto* made = new CRegistryWatch;
    orvane::kernel::RegisterPlatformForkHandlers(nullptr, nullptr,
                                                 &CRegistryWatch::AfterForkInChild);
    g_watch.store(made, std::memory_order_release);
    return made;
  }();
  return *watch;
}

CRegistryWatch* CRegistryWatch::Existing() { return g_watch.load(std::memory_order_acquire); }

LONG CRegistryWatch::Add(SWatchRequest request) {
  const LONG rc = StartThread();
  if (rc != ERROR_SUCCESS) return rc;
  WatchStore(Store().Path());
  m_requests.push_back(SRequest{Store().Path(), std::move(request)});
  return ERROR_SUCCESS;
}

void CRegistryWatch::HandleClosed(HKEY handle) {
  // Closing a predefined key does nothing, on Windows too.
  if (handle == HKEY_LOCAL_MACHINE || handle == HKEY_CLASSES_ROOT) return;
  EndRequests([handle](const SRequest& request) { return request.watch.handle == handle; });
}

LONG CRegistryWatch::StartThread() {
  if (m_threadStarted) return ERROR_SUCCESS;
  // Either may fail (descriptor limits); the thread then polls.
  m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The host's signals are not ours to take: the thread blocks them all.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, &CRegistryWatch::ThreadMain, this);
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (created != 0) {
    CloseDescriptors();
    return ERROR_NO_SYSTEM_RESOURCES;
  }
  m_threadStarted = true;
  return ERROR_SUCCESS;
}

void CRegistryWatch::WatchStore(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) info = {};
  SStore* store = nullptr;
  for (SStore& known : m_stores) {
    if (known.path == path) store = &known;
  }
  if (store != nullptr && store->device == info.st_dev && store->inode == info.st_ino) return;
  if (store == nullptr) {
    m_stores.emplace_back();
    store = &m_stores.back();
    store->path = path;
  } else {
    // Another file at the path now: watch that one instead.
    Unwatch(*store);
    if (store->shared) m_sharedStores.fetch_sub(1, std::memory_order_relaxed);
  }
  store->device = info.st_dev;
  store->inode = info.st_ino;
  store->signature = FileSignature(path);
  if (m_inotify >= 0) store->watch = inotify_add_watch(m_inotify, path.c_str(), kFileEvents);
  if (store->watch < 0) m_polledStores.fetch_add(1, std::memory_order_relaxed);
  store->shared = !OnlyLocalWriters(path);
  if (store->shared) m_sharedStores.fetch_add(1, std::memory_order_relaxed);
  // The thread may be asleep without a time limit: it now has a store to look at.
  Wake();
}

void CRegistryWatch::Wake() {
  const uint64_t one = 1;
  if (m_wake >= 0 && write(m_wake, &one, sizeof one) < 0) {
    // Full counter: the thread is already awake.
  }
}

void CRegistryWatch::Unwatch(SStore& store) {
  if (store.watch < 0) {
    m_polledStores.fetch_sub(1, std::memory_order_relaxed);
    return;
  }
  // Two paths to one file share its watch.
  bool shared = false;
  for (const SStore& other : m_stores)
    shared = shared || (&other != &store && other.watch == store.watch);
  if (!shared) inotify_rm_watch(m_inotify, store.watch);
  store.watch = -1;
}

void CRegistryWatch::ForgetUnwatchedStores() {
  for (size_t i = m_stores.size(); i-- > 0;) {
    bool watched = false;
    for (const SRequest& request : m_requests)
      watched = watched || request.storePath == m_stores[i].path;
    if (watched) continue;
    Unwatch(m_stores[i]);
    if (m_stores[i].shared) m_sharedStores.fetch_sub(1, std::memory_order_relaxed);
    m_stores.erase(m_stores.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

template <class Predicate>
void CRegistryWatch::EndRequests(Predicate ends) {
  size_t kept = 0;
  for (size_t i = 0; i < m_requests.size(); ++i) {
    if (ends(m_requests[i])) {
      m_requests[i].watch.event->Signal();
    } else {
      if (kept != i) m_requests[kept] = std::move(m_requests[i]);
      ++kept;
    }
  }
  const bool ended = kept != m_requests.size();
  m_requests.resize(kept);
  ForgetUnwatchedStores();
  // The thread may be asleep without a time limit: it now has nothing left to watch.
  if (ended && m_requests.empty()) Wake();
}

void* CRegistryWatch::ThreadMain(void* self) {
  auto* watch = static_cast<CRegistryWatch*>(self);
  const ULONG_PTR naming[4] = {0x1000, reinterpret_cast<ULONG_PTR>("RegistryWatch"), 0xFFFFFFFFu,
                               0};
  RaiseException(MS_VC_EXCEPTION_THREAD_NAME, 0, 4, naming);
  for (;;) {
    watch->Sleep();
    // All of the work is done under the store's lock, which fork takes: a forked child never
    // inherits memory or allocator state this thread was in the middle of changing.
    bool written = false;
    bool ended = false;
    Store().Locked([&]() -> LONG {
      ended = watch->EndThreadIfIdle();
      if (!ended) written = watch->StoresWritten();
      return ERROR_SUCCESS;
    });
    if (ended) return nullptr;
    if (written) watch->CheckRequests();
  }
}

// With the store's lock held. Without a request the thread has nothing to do, and a host
// that has unloaded its last user of the registry keeps no thread of ours: it ends, and the
// next request starts another. What it leaves is only read under that lock, so a new thread
// may start the moment the lock is free.
bool CRegistryWatch::EndThreadIfIdle() {
  if (!m_requests.empty()) return false;
  CloseDescriptors();
  m_threadStarted = false;
  return true;
}

void CRegistryWatch::CloseDescriptors() {
  if (m_inotify >= 0) close(m_inotify);
  if (m_wake >= 0) close(m_wake);
  m_inotify = m_wake = -1;
}

void CRegistryWatch::Sleep() {
  int timeout = -1;
  if (m_polledStores.load(std::memory_order_relaxed) > 0 || m_wake < 0)
    timeout = kPollMs;
  else if (m_sharedStores.load(std::memory_order_relaxed) > 0)
    timeout = kSharedStorePollMs;
  pollfd descriptors[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
  poll(descriptors, 2, timeout);
  uint64_t wakes;
  if (m_wake >= 0 && read(m_wake, &wakes, sizeof wakes) < 0) {
    // Nothing to clear.
  }
}

bool CRegistryWatch::StoresWritten() {
  bool written = false;
  alignas(inotify_event) char events[4096];
  ssize_t got;
  while (m_inotify >= 0 && (got = read(m_inotify, events, sizeof events)) > 0) {
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event header;
      std::memcpy(&header, &events[at], sizeof header);
      at += static_cast<ssize_t>(sizeof header + header.len);
      if (header.mask & IN_Q_OVERFLOW) written = true;
      for (SStore& store : m_stores) {
        if (store.watch != header.wd) continue;
        written = true;
        // The file is gone for good, and its watch with it: polled until watched anew.
        if (header.mask & IN_IGNORED) {
          m_polledStores.fetch_add(1, std::memory_order_relaxed);
          store.watch = -1;
        }
      }
    }
  }
  for (SStore& store : m_stores) {
    std::string signature = FileSignature(store.path);
    if (signature == store.signature) continue;
    store.signature = std::move(signature);
    written = true;
  }
  return written;
}

void CRegistryWatch::CheckRequests() {
  bool anyLeft = false;
  // First, without opening anything: a missing file is not recreated just to look at it.
  Store().Locked([&]() -> LONG {
    std::string current;
    const bool located = StorePath(current);
    EndRequests([&](const SRequest& request) {
      struct stat info;
      return !located || request.storePath != current ||
             stat(request.storePath.c_str(), &info) != 0;
    });
    anyLeft = !m_requests.empty();
    return ERROR_SUCCESS;
  });
  if (!anyLeft) return;
  const LONG rc = Store().Read([&]() -> LONG {
    EndRequests([](const SRequest& request) {
      return request.storePath != Store().Path() || Changed(request.watch);
    });
    return ERROR_SUCCESS;
  });
  if (rc == ERROR_SUCCESS) return;
  // The store cannot be read: let every waiter go and see for itself.
  Store().Locked([&]() -> LONG {
    EndRequests([](const SRequest&) { return true; });
    return ERROR_SUCCESS;
  });
}

// The thread is not in the child, and the child's copy of the inotify descriptor would take
// the parent's events: the child starts afresh, and its waiters are told to ask again.
void CRegistryWatch::AfterForkInChild() {
  CRegistryWatch* watch = Existing();
  if (watch == nullptr) return;
  watch->CloseDescriptors();
  watch->m_threadStarted = false;
  watch->m_polledStores.store(0, std::memory_order_relaxed);
  watch->m_sharedStores.store(0, std::memory_order_relaxed);
  for (SRequest& request : watch->m_requests) request.watch.event->Signal();
  watch->m_requests.clear();
  watch->m_stores.clear();
}

}  // namespace orvane_registry
