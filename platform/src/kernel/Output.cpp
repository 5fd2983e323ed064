// The component's outputs as plain descriptors.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <orvane/platform/kernel.h>
#include <orvane/platform/output.h>

#include "OutputOpen.h"
#include "OutputWrite.h"

namespace {

DWORD Win32ErrorOfOpen(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EMLINK:
    case EEXIST: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_CANTOPEN;
  }
}

DWORD Win32ErrorOfWrite(int error) {
  switch (error) {
    case EPIPE:
    case ECONNRESET: return ERROR_NO_DATA;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_WRITE_FAULT;
  }
}

}  // namespace

WINBASEAPI ORVANE_OUTPUT WINAPI OrvaneOpenOutputFile(LPCSTR path, BOOL truncate) {
  if (path == nullptr || *path == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ORVANE_NO_OUTPUT;
  }
  const int fd = orvane::kernel::OpenOutputFile(path, truncate != FALSE);
  if (fd < 0) {
    SetLastError(Win32ErrorOfOpen(errno));
    return ORVANE_NO_OUTPUT;
  }
  return fd;
}

WINBASEAPI BOOL WINAPI OrvaneCloseOutput(ORVANE_OUTPUT output) {
  if (output < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Linux closes the descriptor even when close reports EINTR: never retry.
  if (::close(output) == 0 || errno == EINTR) return TRUE;
  SetLastError(ERROR_WRITE_FAULT);
  return FALSE;
}

WINBASEAPI BOOL WINAPI OrvaneEmptyOutputFile(ORVANE_OUTPUT output) {
  int result;
  do {
    result = ::ftruncate(output, 0);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return TRUE;
  SetLastError(errno == EBADF ? ERROR_INVALID_HANDLE : ERROR_WRITE_FAULT);
  return FALSE;
}

WINBASEAPI BOOL WINAPI OrvaneWriteOutput(ORVANE_OUTPUT output, const void* data, DWORD length,
                                         DWORD timeoutMs, LPDWORD written) {
  size_t done = 0;
  const int error = orvane::kernel::WriteOutput(output, data, length, timeoutMs, &done);
  if (written != nullptr) *written = static_cast<DWORD>(done);
  if (error == 0) return TRUE;
  SetLastError(Win32ErrorOfWrite(error));
  return FALSE;
}

WINBASEAPI BOOL WINAPI OrvaneWriteOutputPieces(ORVANE_OUTPUT output,
                                               const ORVANE_OUTPUT_PIECE* pieces, DWORD count,
                                               DWORD timeoutMs, LPDWORD written) {
  if (written != nullptr) *written = 0;
  if ((pieces == nullptr && count > 0) || count > ORVANE_MAX_OUTPUT_PIECES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct iovec vectors[ORVANE_MAX_OUTPUT_PIECES];
  for (DWORD i = 0; i < count; ++i)
    vectors[i] = {const_cast<void*>(pieces[i].data), pieces[i].length};
  size_t done = 0;
  const int error = orvane::kernel::WriteOutputPieces(output, vectors, count, timeoutMs, &done);
  if (written != nullptr) *written = static_cast<DWORD>(done);
  if (error == 0) return TRUE;
  SetLastError(Win32ErrorOfWrite(error));
  return FALSE;
}

WINBASEAPI BOOL WINAPI OrvaneOutputIsNamedBy(ORVANE_OUTPUT output, LPCSTR path) {
  struct stat open {
  }, named{};
  if (path == nullptr || ::fstat(output, &open) != 0 || ::stat(path, &named) != 0) return FALSE;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino ? TRUE : FALSE;
}
