#include "support/ThreadNames.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace threads {

std::set<unsigned long> Named(const std::string& name) {
  std::set<unsigned long> ids;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string threadName;
    if (std::getline(comm, threadName) && threadName == name)
      ids.insert(std::stoul(task.path().filename().string()));
  }
  return ids;
}

bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace threads
