#include "StoreName.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

// The platform's own order: ORVANE_REGISTRY, then the XDG data folder, then the home folder.
std::string StoreName() {
  if (const char* path = std::getenv("ORVANE_REGISTRY"); path != nullptr && *path != '\0') return path;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
    return std::string(data) + "/orvane/registry.db";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* entry = getpwuid(getuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return "the default store (no home folder: set ORVANE_REGISTRY)";
  return std::string(home) + "/.local/share/orvane/registry.db";
}
