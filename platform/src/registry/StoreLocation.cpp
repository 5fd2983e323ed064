#include "StoreLocation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "StoreErrors.h"

namespace orvane_registry {

bool StorePath(std::string& path) {
  if (const char* explicitPath = std::getenv("ORVANE_REGISTRY"); explicitPath && *explicitPath) {
    path = explicitPath;
    return true;
  }
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    path = std::string(data) + "/orvane/registry.db";
    return true;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return false;
  path = std::string(home) + "/.local/share/orvane/registry.db";
  return true;
}

LONG MakeParentFolders(const std::string& path) {
  for (size_t cut = path.find('/', 1); cut != std::string::npos; cut = path.find('/', cut + 1)) {
    const std::string folder = path.substr(0, cut);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return FromErrno(errno);
  }
  return ERROR_SUCCESS;
}

}  // namespace orvane_registry
