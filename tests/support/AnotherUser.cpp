#include "support/AnotherUser.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "support/ChildProcess.h"

namespace anotheruser {

namespace {

const char kSetting[] = "/proc/sys/fs/protected_hardlinks";

const passwd& Account(const std::string& user) {
  const passwd* account = getpwnam(user.c_str());
  if (account == nullptr) throw std::runtime_error("no user " + user);
  return *account;
}

// The setting, locked against every other process that changes it the same way, and put back
// as it was when this goes: a test that fails in between leaves the machine as it found it.
class CHardLinksUnprotected {
 public:
  CHardLinksUnprotected() : m_fd(open(kSetting, O_RDWR | O_CLOEXEC)) {
    if (m_fd < 0 || flock(m_fd, LOCK_EX) != 0) {
      m_problem = std::string("cannot lock ") + kSetting + ": " + std::strerror(errno);
      return;
    }
    char value[16] = "";
    if (pread(m_fd, value, sizeof value - 1, 0) <= 0) {
      m_problem = std::string("cannot read ") + kSetting;
      return;
    }
    m_previous = value;
    if (pwrite(m_fd, "0\n", 2, 0) != 2) m_problem = std::string("cannot write ") + kSetting;
  }
  ~CHardLinksUnprotected() {
    if (!m_previous.empty() && pwrite(m_fd, m_previous.data(), m_previous.size(), 0) !=
                                   static_cast<ssize_t>(m_previous.size()))
      std::fprintf(stderr, "%s could not be put back to %s", kSetting, m_previous.c_str());
    if (m_fd >= 0) close(m_fd);  // and with it the lock
  }
  CHardLinksUnprotected(const CHardLinksUnprotected&) = delete;
  CHardLinksUnprotected& operator=(const CHardLinksUnprotected&) = delete;

  const std::string& Problem() const { return m_problem; }

 private:
  int m_fd;
  std::string m_previous;
  std::string m_problem;
};

}  // namespace

bool Possible() { return geteuid() == 0; }

uid_t Uid(const std::string& user) { return Account(user).pw_uid; }

bool GiveTo(const std::string& user, const std::string& path) {
  const passwd& account = Account(user);
  return chown(path.c_str(), account.pw_uid, account.pw_gid) == 0;
}

std::vector<std::string> As(const std::string& user, const std::vector<std::string>& argv) {
  const passwd& account = Account(user);
  std::vector<std::string> as = {"/usr/bin/setpriv", "--reuid=" + std::to_string(account.pw_uid),
                                 "--regid=" + std::to_string(account.pw_gid), "--clear-groups",
                                 "--"};
  as.insert(as.end(), argv.begin(), argv.end());
  return as;
}

std::string HardLink(const std::string& user, const std::string& target, const std::string& link) {
  const std::vector<std::string> ln = As(user, {"/bin/ln", target, link});
  child::Outcome made;
  {
    const CHardLinksUnprotected unprotected;
    if (!unprotected.Problem().empty()) return unprotected.Problem();
    made = child::RunProgram(ln, 10);
  }
  return made.ExitedWith(0) ? ""
                            : "ln " + target + " " + link + " as " + user + ": " + made.Describe();
}

}  // namespace anotheruser
