#include "ErrorText.h"

#include <orvane/platform/RegistryStoreInfo.h>

#include <cstdio>

#include "KeyTreeWalk.h"
#include "TextEncoding.h"
#include "controlescape/ControlEscapeRule.h"

namespace regtool {

namespace {

struct KnownCode {
  HRESULT result;
  const char* text;
};

// The codes the tools can plausibly meet: the registry's, the loader's and COM's. The
// store's own failures are worded for a store that is a file.
const KnownCode kKnownCodes[] = {
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "No such interface supported."},
    {E_POINTER, "Invalid pointer."},
    {E_FAIL, "Unspecified error."},
    {E_UNEXPECTED, "Catastrophic failure."},
    {E_HANDLE, "The handle is invalid."},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "The system cannot find the path specified."},
    {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "Access is denied."},
    {HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY),
     "Not enough memory resources are available to process this command."},
    {HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "The data is invalid."},
    {HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT), "The media is write protected."},
    {HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), "The parameter is incorrect."},
    {HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER),
     "The data area passed to a system call is too small."},
    {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "The specified module could not be found."},
    {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "The specified procedure could not be found."},
    {HRESULT_FROM_WIN32(ERROR_BUSY),
     "The registry store is busy: another process holds it (a reader or a writer). Try again."},
    {HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), "The file is not a shared library."},
    {HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), "The filename or extension is too long."},
    {HRESULT_FROM_WIN32(ERROR_BADDB), "The registry store file is not a registry store."},
    {HRESULT_FROM_WIN32(ERROR_BADKEY), "Invalid key name."},
    {HRESULT_FROM_WIN32(ERROR_CANTOPEN), "The registry store file cannot be opened."},
    {HRESULT_FROM_WIN32(ERROR_CANTWRITE),
     "The registry store file cannot be written (disk full?)."},
    {HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT), "The registry store file is damaged."},
    {HRESULT_FROM_WIN32(ERROR_REGISTRY_IO_FAILED),
     "Reading or writing the registry store file failed."},
    {HRESULT_FROM_WIN32(ERROR_KEY_DELETED), "The key was deleted by another program."},
    {HRESULT_FROM_WIN32(ERROR_KEY_HAS_CHILDREN),
     "Cannot create a symbolic link in a registry key that already has subkeys or values."},
};

const char* KnownText(HRESULT result) {
  for (const KnownCode& known : kKnownCodes)
    if (known.result == result) return known.text;
  return nullptr;
}

}  // namespace

std::string RefusedStore() {
  const std::string reason = RegistryStoreRefusal();
  if (reason.empty()) return "The registry store cannot be read.";
  return "The registry store is refused: " + Printable(reason) +
         ". A process uses only a store that no user but root and its own can change; a store "
         "that users share is root's.";
}

std::string KeyTooDeep(const std::string& shownKey) {
  return "The key \"" + Printable(shownKey) + "\" lies more than " + std::to_string(kMaxKeyDepth) +
         " levels deep, where no key path reaches";
}

std::string Describe(LONG code) {
  // reg.exe's own words for the one code it words itself.
  if (code == ERROR_FILE_NOT_FOUND)
    return "The system was unable to find the specified registry key or value.";
  if (code == ERROR_CANTREAD) return RefusedStore();
  const char* text = KnownText(HRESULT_FROM_WIN32(code));
  if (text != nullptr) return text;
  return "The registry call failed with error " + std::to_string(code) + ".";
}

std::string ResultText(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
  if (result == HRESULT_FROM_WIN32(ERROR_CANTREAD))
    return std::string(code) + " (" + RefusedStore() + ")";
  const char* text = KnownText(result);
  return text == nullptr ? code : std::string(code) + " (" + text + ")";
}

std::string Printable(const std::string& text) {
  std::string out;
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t at = 0; at < text.size();) {
    size_t consumed = controlescape::EscapedBytesAt(bytes, at, text.size());
    if (consumed != 0) {
      char escape[controlescape::kMaxEscape];
      out.append(escape,
                 controlescape::WriteEscape(&text[at], text.size() - at, escape, &consumed));
      at += consumed;
      continue;
    }
    const size_t length = regfile::Utf8SequenceLength(text, at);
    if (length != 0) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", bytes[at]);
    out += escape;
    ++at;
  }
  return out;
}

}  // namespace regtool
