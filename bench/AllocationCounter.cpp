// Replaces the allocator entry points with counting ones that forward to glibc's.
#include "AllocationCounter.h"

#include <errno.h>

#include <cstddef>

namespace {
// The executable's static TLS: no allocation and no constructor on a thread's first use.
thread_local long t_allocations = 0;
}  // namespace

long AllocationCountOfThisThread() { return t_allocations; }

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
  ++t_allocations;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  ++t_allocations;
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  ++t_allocations;
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  ++t_allocations;
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) { __libc_free(p); }
}
// operator new and delete of libstdc++ call malloc and free, so they are counted above.
