// Checks run by another user than the test's: a child process drops to nobody, runs them
// and exits with 0 when they all held (what failed goes to standard error).
#pragma once

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/ChildProcess.h"

namespace regtest {

constexpr uid_t kNobody = 65534;

inline bool CanRunAsAnotherUser() { return geteuid() == 0; }

// checks returns what went wrong, empty when nothing did.
inline child::Outcome RunAsNobody(const std::function<std::string()>& checks) {
  return child::RunInChild(
      [&]() -> int {
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return 3;
        const std::string failures = checks();
        if (!failures.empty()) std::fprintf(stderr, "as nobody: %s\n", failures.c_str());
        return failures.empty() ? 0 : 1;
      },
      60);
}

}  // namespace regtest
