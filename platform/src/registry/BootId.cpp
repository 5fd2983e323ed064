#include "BootId.h"

#include <fstream>

namespace orvane_registry {

const std::string& BootId() {
  static const std::string id = [] {
    std::string line;
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::getline(file, line);
    return file ? line : std::string();
  }();
  return id;
}

}  // namespace orvane_registry
