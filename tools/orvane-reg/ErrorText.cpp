#include "ErrorText.h"

#include <orvane/platform/RegistryStoreInfo.h>

#include <cstdio>

#include "TextEncoding.h"

namespace regtool {

std::string RefusedStore() {
  const std::string reason = RegistryStoreRefusal();
  if (reason.empty()) return "The registry store cannot be read.";
  return "The registry store is refused: " + reason +
         ". A process running as root uses only a store that no other user can change.";
}

std::string Describe(LONG code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return "The system was unable to find the specified registry key or value.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_BADKEY: return "Invalid key name.";
    case ERROR_BUSY:
      return "The registry store is busy: another process holds it (a reader or a writer). Try "
             "again.";
    case ERROR_CANTREAD: return RefusedStore();
    case ERROR_BADDB: return "The registry store file is not a registry store.";
    case ERROR_REGISTRY_CORRUPT: return "The registry store file is damaged.";
    case ERROR_CANTOPEN: return "The registry store file cannot be opened.";
    case ERROR_CANTWRITE: return "The registry store file cannot be written (disk full?).";
    case ERROR_KEY_DELETED: return "The key was deleted by another program.";
    case ERROR_REGISTRY_IO_FAILED: return "Reading or writing the registry store file failed.";
    default: return "The registry call failed with error " + std::to_string(code) + ".";
  }
}

std::string Printable(const std::string& name) {
  std::string out;
  for (size_t at = 0; at < name.size();) {
    const size_t length = regfile::Utf8SequenceLength(name, at);
    const unsigned char c = static_cast<unsigned char>(name[at]);
    if (length > 1 || (length == 1 && c >= 0x20 && c != 0x7f)) {
      out.append(name, at, length);
      at += length;
      continue;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
    ++at;
  }
  return out;
}

}  // namespace regtool
