#include "ResultText.h"

#include <orvane/platform/RegistryStoreInfo.h>

#include <cstdio>

namespace {

struct KnownResult {
  HRESULT result;
  const char* text;
};

// What registration can plausibly return: its own failures and the registry's Win32 errors.
const KnownResult kKnownResults[] = {
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "No such interface supported."},
    {E_POINTER, "Invalid pointer."},
    {E_FAIL, "Unspecified error."},
    {E_UNEXPECTED, "Catastrophic failure."},
    {E_ACCESSDENIED, "Access is denied."},
    {E_HANDLE, "The handle is invalid."},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "The system cannot find the path specified."},
    {HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY),
     "Not enough memory resources are available to process this command."},
    {HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "The data is invalid."},
    {HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT), "The media is write protected."},
    {HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER),
     "The data area passed to a system call is too small."},
    {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "The specified module could not be found."},
    {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "The specified procedure could not be found."},
    {HRESULT_FROM_WIN32(ERROR_BUSY), "The requested resource is in use."},
    {HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), "The file is not a shared library."},
    {HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), "The filename or extension is too long."},
    {HRESULT_FROM_WIN32(ERROR_BADDB), "The configuration registry database is corrupt."},
    {HRESULT_FROM_WIN32(ERROR_BADKEY), "The configuration registry key is invalid."},
    {HRESULT_FROM_WIN32(ERROR_CANTOPEN), "The configuration registry key could not be opened."},
    {HRESULT_FROM_WIN32(ERROR_CANTREAD), "The configuration registry key could not be read."},
    {HRESULT_FROM_WIN32(ERROR_CANTWRITE), "The configuration registry key could not be written."},
    {HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT), "The registry is corrupted."},
    {HRESULT_FROM_WIN32(ERROR_REGISTRY_IO_FAILED),
     "An I/O operation initiated by the registry failed unrecoverably."},
    {HRESULT_FROM_WIN32(ERROR_KEY_DELETED),
     "Illegal operation attempted on a registry key that has been marked for deletion."},
    {HRESULT_FROM_WIN32(ERROR_KEY_HAS_CHILDREN),
     "Cannot create a symbolic link in a registry key that already has subkeys or values."},
};

}  // namespace

std::string ResultText(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
  std::string text = code;
  for (const KnownResult& known : kKnownResults)
    if (known.result == result) text += std::string(" (") + known.text + ")";
  // The registry's own failures say who holds the store, or why it is refused (the caller
  // names the store).
  if (result == HRESULT_FROM_WIN32(ERROR_BUSY))
    text += ": the registry store is held by another process (a reader or a writer)";
  if (result == HRESULT_FROM_WIN32(ERROR_CANTREAD) && !RegistryStoreRefusal().empty())
    text += ": the registry store is refused, as " + RegistryStoreRefusal() +
            " (root uses only a store no other user can change)";
  return text;
}
