#include "FileTail.h"

#include <deque>
#include <fstream>

std::vector<std::string> LastLines(const std::string& path, size_t count) {
  std::ifstream file(path);
  std::deque<std::string> kept;
  std::string line;
  while (std::getline(file, line)) {
    kept.push_back(line);
    if (kept.size() > count) kept.pop_front();
  }
  return std::vector<std::string>(kept.begin(), kept.end());
}
