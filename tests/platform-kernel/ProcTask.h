// What the kernel shows about a thread of this process, and polling with a deadline.
#pragma once

#include <dirent.h>
#include <thread>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

namespace testing_proc {

inline std::string ThreadName(unsigned tid) {
  std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The state letter of /proc/self/task/<tid>/stat ('S' while blocked), or 0 if gone.
inline char ThreadState(unsigned tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::string::size_type paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() ? 0 : line[paren + 2];
}

inline int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

// Polls until the condition holds; false once the generous deadline has passed.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::seconds deadline = std::chrono::seconds(60)) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A thread is verifiably blocked once it has been seen sleeping several times in a row.
inline bool EventuallyBlocked(unsigned tid) {
  int sleepingSeen = 0;
  return Eventually([&] {
    sleepingSeen = ThreadState(tid) == 'S' ? sleepingSeen + 1 : 0;
    return sleepingSeen >= 20;
  });
}

}  // namespace testing_proc
