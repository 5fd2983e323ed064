#include <orvane/platform/RegistryStoreInfo.h>

#include <cstring>
#include <string>

#include "RegistryStore.h"
#include "StoreLocation.h"

using orvane_registry::CRegistryStore;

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

WINBASEAPI DWORD WINAPI OrvaneRegGetStoreRefusal(LPSTR lpBuffer, DWORD nSize) {
  std::string refusal;
  CRegistryStore::Instance().Locked([&]() -> LONG {
    refusal = CRegistryStore::Instance().Refusal();
    return ERROR_SUCCESS;
  });
  return CopyString(refusal, lpBuffer, nSize);
}
