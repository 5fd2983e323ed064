#include "BootId.h"

#include <cctype>
#include <fstream>

namespace orvane_registry {

namespace {

// The kernel's form: hex digits in groups of 8-4-4-4-12. Anything else (a file put in its
// place, say) names no boot.
bool IsBootId(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : std::isxdigit(static_cast<unsigned char>(text[i])) == 0)
      return false;
  }
  return true;
}

}  // namespace

const std::string& BootId() {
  static const std::string id = [] {
    std::string line;
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::getline(file, line);
    return file && IsBootId(line) ? line : std::string();
  }();
  return id;
}

}  // namespace orvane_registry
