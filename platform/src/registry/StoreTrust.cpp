#include "StoreTrust.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvane_registry {

namespace {

// The users whose files and folders a process trusts: root and its own effective user.
bool TrustedOwner(uid_t owner) { return owner == 0 || owner == geteuid(); }

std::string Owner(const struct stat& info) { return "user " + std::to_string(info.st_uid); }

// Why another user than root and the process's own could change a folder (ownFolder: the
// store's own) or file; empty when none could.
std::string Untrusted(const std::string& path, const struct stat& info, bool ownFolder) {
  if (!TrustedOwner(info.st_uid)) return path + " belongs to " + Owner(info);
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return std::string();
  if (S_ISDIR(info.st_mode) && !ownFolder && (info.st_mode & S_ISVTX)) return std::string();
  return path +
         ((info.st_mode & S_IWOTH) ? " is writable by all users" : " is writable by its group");
}

// Joins a folder and a name, the root folder without a doubled slash.
std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& path) {
  const size_t cut = path.rfind('/');
  return cut == 0 || cut == std::string::npos ? "/" : path.substr(0, cut);
}

// The folder with every link resolved; for a folder that does not exist yet, its nearest
// existing folder (existing) resolved, with the missing names after it. False when even
// that cannot be resolved.
bool ResolveFolder(const std::string& folder, std::string& resolved, std::string& existing) {
  std::string missing;
  std::string at = folder;
  for (;;) {
    if (char* real = realpath(at.c_str(), nullptr)) {
      existing = real;
      free(real);
      resolved = existing == "/" && !missing.empty() ? missing : existing + missing;
      return true;
    }
    if (errno != ENOENT || at == "/" || at == ".") return false;
    const size_t cut = at.rfind('/');
    missing = (cut == std::string::npos ? "/" + at : at.substr(cut)) + missing;
    at = cut == std::string::npos ? "." : Parent(at);
  }
}

// Every folder from existing up to the root, checked; own: existing is the store's own.
LONG CheckFolders(std::string existing, bool own, std::string& reason) {
  for (;;) {
    struct stat info;
    if (stat(existing.c_str(), &info) != 0) return ERROR_SUCCESS;  // left for the open
    reason = Untrusted(existing, info, own);
    if (!reason.empty()) return ERROR_CANTREAD;
    if (existing == "/") return ERROR_SUCCESS;
    own = false;
    existing = Parent(existing);
  }
}

}  // namespace

LONG CheckStoreTrust(const std::string& path, std::string& openPath, std::string& reason) {
  openPath = path;
  reason.clear();
  const size_t cut = path.rfind('/');
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  std::string folder;
  std::string existing;
  if (!ResolveFolder(cut == std::string::npos ? "." : Parent(path), folder, existing))
    return ERROR_SUCCESS;
  // A link as the store itself is followed: its target is what must be trusted.
  std::string file = Join(folder, name);
  if (char* target = realpath(file.c_str(), nullptr)) {
    file = target;
    free(target);
    existing = Parent(file);
  }
  const LONG rc = CheckFolders(existing, existing == Parent(file), reason);
  if (rc != ERROR_SUCCESS) return rc;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    struct stat info;
    const std::string part = file + suffix;
    if (lstat(part.c_str(), &info) != 0) continue;
    reason = S_ISLNK(info.st_mode) ? part + " is a link" : Untrusted(part, info, false);
    if (!reason.empty()) return ERROR_CANTREAD;
  }
  openPath = file;
  return ERROR_SUCCESS;
}

}  // namespace orvane_registry
