// fleet-probe: a running process of a machine of the test's fleet. As module "probe" of the
// application "Fleet" it prints "level N" whenever the highest level it would write changes
// (0: none), looking every 2 ms; it ends when its standard input closes.
#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include <orvane/ModuleLogger.hpp>

int main() {
  orvane::ComInitializer com;
  orvane::ModuleLogger logger("probe", "Fleet");
  if (!logger.ok()) {
    std::fprintf(stderr, "fleet-probe: no logger (0x%08x)\n",
                 static_cast<unsigned>(logger.status()));
    return 1;
  }
  int shown = -1;
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  for (;;) {
    int level = 0;
    for (int candidate = 45; candidate >= 1 && level == 0; --candidate)
      if (!logger.IsSuppressed(candidate)) level = candidate;
    if (level != shown) {
      shown = level;
      std::printf("level %d\n", level);
      std::fflush(stdout);
    }
    if (poll(&input, 1, 2) > 0) return 0;
  }
}
