// Counts heap allocations around Write. operator new is counted in every build; malloc and
// its kin too when no sanitizer owns them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "SinkTestSupport.h"
#include "sinks/ConsoleLogger.h"
#include "sinks/DebugLogger.h"
#include "sinks/FileLogger.h"
#include "sinks/NullLogger.h"

namespace {
std::atomic<long> g_allocations{0};
}

// The whole unaligned family is replaced, so that new and delete always pair up.
namespace {
void* CountedNew(size_t size) noexcept {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  g_allocations.fetch_add(1, std::memory_order_relaxed);
#endif  // otherwise the malloc below counts it
  return std::malloc(size == 0 ? 1 : size);
}
void* CountedNewOrThrow(size_t size) {
  if (void* p = CountedNew(size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return CountedNewOrThrow(size); }
void* operator new[](size_t size) { return CountedNewOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedNew(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedNew(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ORVANE_COUNT_MALLOC 1
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  *out = memalign(alignment, size);
  return *out != nullptr ? 0 : ENOMEM;
}
void free(void* p) { __libc_free(p); }
}
#endif

namespace {
// Allocations made by calls of write(logger) after one warm-up call (the stream's buffer and
// the thread's first use of the clock are allowed to allocate once).
template <typename Write>
long AllocationsPerLines(Write write) {
  write();
  const long before = g_allocations.load();
  for (int i = 0; i < 1000; ++i) write();
  return g_allocations.load() - before;
}

// Console and debugger lines go to /dev/null while allocations are counted; gtest's own
// output must not, so the descriptors are restored before anything is checked.
class CSilenced {
 public:
  CSilenced() {
    fflush(nullptr);
    m_savedOut = dup(STDOUT_FILENO);
    m_savedErr = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~CSilenced() {
    fflush(nullptr);
    dup2(m_savedOut, STDOUT_FILENO);
    dup2(m_savedErr, STDERR_FILENO);
    close(m_savedOut);
    close(m_savedErr);
  }

 private:
  int m_savedOut;
  int m_savedErr;
};
}  // namespace

TEST(Allocation, HookSeesAllocations) {
  const long before = g_allocations.load();
  delete new int(1);
  EXPECT_EQ(g_allocations.load() - before, 1);
#ifdef ORVANE_COUNT_MALLOC
  std::free(std::malloc(16));
  EXPECT_EQ(g_allocations.load() - before, 2);
#endif
}

TEST(Allocation, NoWriteAllocates) {
  SetTestApplicationName("Billing");
  const std::string longText(5000, 'x');
  CNullLogger null;
  CConsoleLogger console(TestApplicationName());
  CDebugLogger debug(TestApplicationName());
  CFileLogger file(TestApplicationName());
  TempStore dir;
  ASSERT_EQ(file.Open(dir.File("alloc.log").c_str(), true), S_OK);
  for (bool decorated : {false, true}) {
    CLineFlags flags(decorated, decorated);
    for (const char* text : {"connected", longText.c_str()}) {
      long counts[4];
      {
        CSilenced silenced;
        counts[0] = AllocationsPerLines([&] { null.Write("netio", 35, text); });
        counts[1] = AllocationsPerLines([&] { console.Write("netio", 35, text); });
        counts[2] = AllocationsPerLines([&] { debug.Write("netio", 35, text); });
        counts[3] = AllocationsPerLines([&] { file.Write("netio", 35, text); });
      }
      SCOPED_TRACE(testing::Message()
                   << "decorated " << decorated << " text length " << strlen(text));
      EXPECT_EQ(counts[0], 0) << "null";
      EXPECT_EQ(counts[1], 0) << "console";
      EXPECT_EQ(counts[2], 0) << "debugger";
      EXPECT_EQ(counts[3], 0) << "file";
    }
  }
}
