#include "StoreLocation.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "StoreErrors.h"

namespace orvane_registry {

namespace {

// Machine-wide stores are written by root and read by all: the modes say so whatever the
// process's umask, which a service may have set to 000 or 077.
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;

}  // namespace

bool StorePath(std::string& path) {
  // secure_getenv: a setuid or setgid program must not take its store from its caller.
  if (const char* explicitPath = secure_getenv("ORVANE_REGISTRY"); explicitPath && *explicitPath) {
    path = explicitPath;
    return true;
  }
  if (const char* data = secure_getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    path = std::string(data) + "/orvane/registry.db";
    return true;
  }
  const char* home = secure_getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    // The home of the user whose rights the process has.
    const passwd* entry = getpwuid(geteuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return false;
  path = std::string(home) + "/.local/share/orvane/registry.db";
  return true;
}

LONG MakeParentFolders(const std::string& path) {
  for (size_t cut = path.find('/', 1); cut != std::string::npos; cut = path.find('/', cut + 1)) {
    const std::string folder = path.substr(0, cut);
    if (mkdir(folder.c_str(), kFolderMode) == 0) {
      if (chmod(folder.c_str(), kFolderMode) != 0) return FromErrno(errno);
    } else if (errno != EEXIST) {
      return FromErrno(errno);
    }
  }
  return ERROR_SUCCESS;
}

LONG MakeStoreFile(const std::string& path, bool& made) {
  made = false;
  const int file =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (file < 0) return errno == EEXIST ? ERROR_SUCCESS : FromErrno(errno);
  made = true;
  const LONG rc = fchmod(file, kFileMode) == 0 ? ERROR_SUCCESS : FromErrno(errno);
  close(file);
  return rc;
}

}  // namespace orvane_registry
