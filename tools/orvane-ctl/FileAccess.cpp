#include "FileAccess.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ctl {

namespace {

// What the child found, sent back through a pipe.
struct SAnswer {
  enum EStage : int { kOpenable, kOpen, kNoFolder, kNoCreate, kRights } stage;
  int error;
};

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// In the forked child: only system calls from here on.
SAnswer Probe(const std::string& path, const std::string& folder, const SUser& user,
              const std::vector<gid_t>& groups) {
  if (user.uid != geteuid() && (setgroups(groups.size(), groups.data()) != 0 ||
                                setgid(user.gid) != 0 || setuid(user.uid) != 0))
    return {SAnswer::kRights, errno};
  const int file = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file >= 0) {
    close(file);
    return {SAnswer::kOpenable, 0};
  }
  if (errno != ENOENT) return {SAnswer::kOpen, errno};
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return {SAnswer::kNoFolder, errno};
  if (!S_ISDIR(info.st_mode)) return {SAnswer::kNoFolder, ENOTDIR};
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return {SAnswer::kNoCreate, errno};
  return {SAnswer::kOpenable, 0};
}

bool AskChild(const std::string& path, const SUser& user, SAnswer& answer) {
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  if (getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<size_t>(count));
    if (getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) count = 0;
  }
  groups.resize(static_cast<size_t>(count));
  if (groups.empty()) groups.push_back(user.gid);
  const std::string folder = Folder(path);
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return false;
  }
  if (child == 0) {
    close(channel[0]);
    const SAnswer found = Probe(path, folder, user, groups);
    _exit(write(channel[1], &found, sizeof found) == sizeof found ? 0 : 1);
  }
  close(channel[1]);
  ssize_t got;
  while ((got = read(channel[0], &answer, sizeof answer)) < 0 && errno == EINTR) {
  }
  close(channel[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return got == sizeof answer;
}

}  // namespace

bool LookUpUser(const std::string& text, SUser& user, std::string& problem) {
  const passwd* entry = getpwnam(text.c_str());
  if (entry == nullptr && !text.empty() &&
      text.find_first_not_of("0123456789") == std::string::npos)
    entry = getpwuid(static_cast<uid_t>(std::strtoul(text.c_str(), nullptr, 10)));
  if (entry == nullptr) {
    problem = "there is no user \"" + text + "\"";
    return false;
  }
  user = {entry->pw_uid, entry->pw_gid, entry->pw_name};
  return true;
}

SUser CurrentUser() {
  SUser user{geteuid(), getegid(), ""};
  if (const passwd* entry = getpwuid(user.uid)) user.name = entry->pw_name;
  if (user.name.empty()) user.name = std::to_string(user.uid);
  return user;
}

std::string AppendProblem(const std::string& path, const SUser& user) {
  if (user.uid != geteuid() && geteuid() != 0)
    return "cannot check as " + user.name + ": taking another user's rights needs root";
  SAnswer answer{SAnswer::kOpenable, 0};
  if (!AskChild(path, user, answer)) return "cannot check: " + std::string(std::strerror(errno));
  const std::string opened = "open " + path + ": " + std::strerror(answer.error);
  switch (answer.stage) {
    case SAnswer::kOpenable: return "";
    case SAnswer::kOpen: return opened;
    case SAnswer::kNoFolder:
      return opened + " (the folder " + Folder(path) +
             (answer.error == ENOENT ? " does not exist)"
                                     : ": " + std::string(std::strerror(answer.error)) + ")");
    case SAnswer::kNoCreate:
      return opened + " (" + path + " does not exist, and " + user.name +
             " may not create files in " + Folder(path) + ")";
    case SAnswer::kRights:
      return "cannot take the rights of " + user.name + ": " + std::strerror(answer.error);
  }
  return "";
}

}  // namespace ctl
