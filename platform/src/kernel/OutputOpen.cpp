#include "OutputOpen.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace orvane {
namespace kernel {

namespace {

// O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one. O_NOFOLLOW:
// links are followed by the walk, which checks them, never by the kernel.
constexpr int kFileFlags =
    O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
// The kernel's own bound on the links of one path. A name that turns into a link between a
// look and an open counts too, so that nobody can keep the walk going.
constexpr int kMaxSteps = 40;

// A descriptor closed at the end of its scope, errno kept.
class CDescriptor {
 public:
  explicit CDescriptor(int fd) : m_fd(fd) {}
  ~CDescriptor() { Reset(-1); }
  CDescriptor(const CDescriptor&) = delete;
  CDescriptor& operator=(const CDescriptor&) = delete;

  int Get() const { return m_fd; }
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void Reset(int fd) {
    if (m_fd >= 0) {
      const int saved = errno;
      close(m_fd);
      errno = saved;
    }
    m_fd = fd;
  }

 private:
  int m_fd;
};

int Fail(int error) {
  errno = error;
  return -1;
}

bool Refuse(int error) {
  errno = error;
  return false;
}

int OpenAt(int folder, const char* name, int flags) {
  int fd;
  do {
    fd = openat(folder, name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenRoot(bool absolute) { return OpenAt(AT_FDCWD, absolute ? "/" : ".", kFolderFlags); }

// The owners whose links and files the process trusts: itself and root.
bool Trusted(uid_t owner) { return owner == 0 || owner == geteuid(); }

// Whether a user the process does not trust could add, remove or rename names in folder.
bool OthersMayChange(int folder) {
  struct stat info;
  if (fstat(folder, &info) != 0) return true;
  return !Trusted(info.st_uid) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

int Refusal(mode_t mode) { return S_ISDIR(mode) ? EISDIR : ENXIO; }

// CheckOpened's answer when the name no longer leads to the file opened: a link removed
// between the open and the count would hide itself from it, so the name is looked at again.
constexpr int kLookAgain = -1;

// Whether another user could have put the file opened at name in folder there for the
// process to write: a hard link to a file they may not write themselves, or a file of
// their own. 0 when not, else the errno of the refusal.
int PlacedByAnother(int folder, const std::string& name, const struct stat& file) {
  const bool open = OthersMayChange(folder);
  if (file.st_nlink > 1 && (open || file.st_uid != geteuid())) return EMLINK;
  if (!open) return 0;
  if (!Trusted(file.st_uid)) return EEXIST;
  struct stat named;
  if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != file.st_dev || named.st_ino != file.st_ino)
    return kLookAgain;
  return 0;
}

// Where the link name in folder leads, when it may be followed; false with errno otherwise.
// The link is held open while it is checked and read, so what is read is what was checked.
bool ReadTrustedLink(int folder, const std::string& name, std::string& target) {
  // Someone who may change the folder could swap the link between the check and the open.
  if (geteuid() == 0 && OthersMayChange(folder)) return Refuse(ELOOP);
  const CDescriptor link(OpenAt(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (link.Get() < 0 || fstat(link.Get(), &info) != 0) return false;
  if (!S_ISLNK(info.st_mode) || !Trusted(info.st_uid)) return Refuse(ELOOP);
  char buffer[PATH_MAX];
  const ssize_t length = readlinkat(link.Get(), "", buffer, sizeof buffer);
  if (length < 0) return false;
  if (length == 0) return Refuse(ENOENT);
  if (static_cast<size_t>(length) == sizeof buffer) return Refuse(ENAMETOOLONG);
  target.assign(buffer, static_cast<size_t>(length));
  return true;
}

// What was opened, not what was looked at (a name may have changed in between): 0 when fd,
// opened at name in folder, may be written, else the errno of the refusal.
int CheckOpened(int folder, const std::string& name, int fd, bool followed) {
  struct stat info;
  if (fstat(fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return Refusal(info.st_mode);
  if (followed && !Trusted(info.st_uid)) return ELOOP;
  return PlacedByAnother(folder, name, info);
}

// Resolves path one name at a time from a folder descriptor, as the kernel would, but
// follows each link itself, after ReadTrustedLink. *followed tells whether any was.
int OpenWalking(const char* path, bool* followed) {
  std::string rest = path;
  CDescriptor folder(OpenRoot(rest[0] == '/'));
  if (folder.Get() < 0) return -1;
  for (int steps = 0; steps <= kMaxSteps;) {
    const size_t start = rest.find_first_not_of('/');
    if (start == std::string::npos) return Fail(EISDIR);  // the path ends at a folder
    const size_t end = rest.find('/', start);
    const bool last = end == std::string::npos;
    const std::string name = rest.substr(start, last ? std::string::npos : end - start);
    const std::string after = last ? "" : rest.substr(end);

    struct stat info;
    if (fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !last) return -1;
      info.st_mode = S_IFREG;  // the open makes it
    }
    if (S_ISLNK(info.st_mode)) {
      ++steps;
      std::string target;
      if (!ReadTrustedLink(folder.Get(), name, target)) return -1;
      if (target[0] == '/') {
        folder.Reset(OpenRoot(true));
        if (folder.Get() < 0) return -1;
      }
      rest = target + after;
      *followed = true;
      continue;
    }
    if (!last) {
      const int next = OpenAt(folder.Get(), name.c_str(), kFolderFlags);
      if (next < 0 && errno == ELOOP) {  // a link now: looked at again
        ++steps;
        continue;
      }
      if (next < 0) return -1;
      folder.Reset(next);
      rest = after;
      continue;
    }
    // Refused unopened: opening a device or a FIFO may act on it.
    if (!S_ISREG(info.st_mode)) return Fail(Refusal(info.st_mode));
    CDescriptor file(OpenAt(folder.Get(), name.c_str(), kFileFlags));
    if (file.Get() < 0 && errno == ELOOP) {
      ++steps;
      continue;
    }
    if (file.Get() < 0) return -1;
    const int refusal = CheckOpened(folder.Get(), name, file.Get(), *followed);
    if (refusal == kLookAgain) {
      ++steps;
      continue;
    }
    return refusal == 0 ? file.Release() : Fail(refusal);
  }
  return Fail(ELOOP);
}

}  // namespace

int OpenOutputFile(const char* path, bool truncate) {
  if (path == nullptr || *path == '\0') return Fail(ENOENT);
  bool followed = false;
  CDescriptor file(OpenWalking(path, &followed));
  if (file.Get() < 0) return -1;
  // Emptied only now, so that a file refused is left as it was.
  if (truncate && ftruncate(file.Get(), 0) != 0) return -1;
  return file.Release();
}

}  // namespace kernel
}  // namespace orvane
