#include "StoreFile.h"

#include <orvane/platform/RegistryStoreInfo.h>
#include <sys/stat.h>

#include <cstdlib>

#include "ErrorText.h"

namespace toolstore {

// The platform's own answer, so that the tools name the file its registry functions open.
std::string StorePath() {
  const DWORD size = OrvaneRegGetStorePath(nullptr, 0);
  std::string path(size, '\0');
  const DWORD length = size == 0 ? 0 : OrvaneRegGetStorePath(&path[0], size);
  path.resize(length != 0 && length < size ? length : 0);
  return path;
}

std::string StoreName() {
  const std::string path = StorePath();
  return path.empty() ? "the default store (no home folder: set ORVANE_REGISTRY)"
                      : regtool::Printable(path);
}

bool StoreExists(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0;
}

std::string StoreDescription(const std::string& path) {
  if (path.empty()) return "no store (set ORVANE_REGISTRY)";
  const char* variable = std::getenv("ORVANE_REGISTRY");
  const bool named = variable != nullptr && *variable != '\0';
  return "the store " + regtool::Printable(path) +
         (named ? "" : " (the default; ORVANE_REGISTRY names another)");
}

}  // namespace toolstore
