#include "ChangeWatch.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {
constexpr std::chrono::milliseconds kPoll(20);
constexpr int kNoteEverySeconds = 5;
}  // namespace

bool WaitForChange(const std::function<bool()>& condition, int timeoutSeconds) {
  const auto start = std::chrono::steady_clock::now();
  int nextNote = kNoteEverySeconds;
  while (!condition()) {
    const auto waited = std::chrono::steady_clock::now() - start;
    const int seconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(waited).count());
    if (seconds >= timeoutSeconds) return false;
    if (seconds >= nextNote) {
      std::printf("    ... Billing has not followed the change yet (%d s)\n", seconds);
      nextNote += kNoteEverySeconds;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

void LetRun(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
