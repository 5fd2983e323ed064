#include <orvane/platform/RegistryStoreInfo.h>

#include <cstring>
#include <string>

#include "StoreLocation.h"

namespace {

DWORD CopyString(const std::string& text, LPSTR buffer, DWORD size) {
  if (text.empty()) return 0;
  if (buffer == nullptr || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

WINBASEAPI DWORD WINAPI OrvaneRegGetStorePath(LPSTR lpBuffer, DWORD nSize) {
  std::string path;
  if (!orvane_registry::StorePath(path)) return 0;
  return CopyString(path, lpBuffer, nSize);
}
