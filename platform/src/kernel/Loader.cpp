#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include <orvane/platform/kernel.h>

namespace {

// Copies as GetModuleFileNameA does: cut to fit, always terminated; a cut sets
// ERROR_INSUFFICIENT_BUFFER and returns nSize.
DWORD CopyPath(const char* path, LPSTR out, DWORD nSize) {
  if (nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const size_t length = std::strlen(path);
  if (length >= nSize) {
    std::memcpy(out, path, nSize - 1);
    out[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(out, path, length + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(length);
}

}  // namespace

WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (lpFilename == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char resolved[PATH_MAX];
  if (hModule == nullptr) {
    const ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (n <= 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
    resolved[n] = '\0';
    return CopyPath(resolved, lpFilename, nSize);
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(hModule), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fbase != reinterpret_cast<void*>(hModule)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  // dli_fname is the name given to dlopen; the module path must be the real full path.
  if (realpath(info.dli_fname, resolved) == nullptr) return CopyPath(info.dli_fname, lpFilename, nSize);
  return CopyPath(resolved, lpFilename, nSize);
}
