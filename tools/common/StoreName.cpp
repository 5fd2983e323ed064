#include "StoreName.h"

#include <orvane/platform/RegistryStoreInfo.h>

// The platform's own answer, so that the tools name the file its registry functions open.
std::string StoreName() {
  const DWORD size = OrvaneRegGetStorePath(nullptr, 0);
  std::string path(size, '\0');
  const DWORD length = size == 0 ? 0 : OrvaneRegGetStorePath(&path[0], size);
  if (length == 0 || length >= size)
    return "the default store (no home folder: set ORVANE_REGISTRY)";
  path.resize(length);
  return path;
}
