#include "ReplacingFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace regtool {

namespace {

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// A new file gets the modes that creating it would have given; a replaced one keeps its own.
mode_t ModeFor(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Gives the finished temporary file the target's name: rename replaces whatever is there,
// link refuses a name that exists, atomically either way.
EFileWrite Publish(const std::string& temporary, const std::string& path, bool replace) {
  if (replace)
    return rename(temporary.c_str(), path.c_str()) == 0 ? EFileWrite::Written : EFileWrite::Failed;
  if (link(temporary.c_str(), path.c_str()) == 0) {
    unlink(temporary.c_str());
    return EFileWrite::Written;
  }
  if (errno == EEXIST) return EFileWrite::Exists;
  // A file system without hard links: the name is checked, then taken.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return EFileWrite::Failed;
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) return EFileWrite::Exists;
  return rename(temporary.c_str(), path.c_str()) == 0 ? EFileWrite::Written : EFileWrite::Failed;
}

}  // namespace

EFileWrite WriteWholeFile(const std::string& path, const std::string& bytes, bool replace,
                          std::string& problem) {
  const std::string name = Folder(path) + "/.orvane-reg-XXXXXX";
  std::vector<char> temporary(name.begin(), name.end());
  temporary.push_back('\0');
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return EFileWrite::Failed;
  }
  bool ok = fchmod(fd, ModeFor(path)) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary.data());
    problem = std::strerror(error);
    return EFileWrite::Failed;
  }
  const EFileWrite result = Publish(temporary.data(), path, replace);
  if (result == EFileWrite::Failed) problem = std::strerror(errno);
  if (result != EFileWrite::Written) unlink(temporary.data());
  return result;
}

}  // namespace regtool
