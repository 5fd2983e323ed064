#include "support/TestApplicationName.h"

#include <mutex>

namespace {
std::mutex g_settingName;
}  // namespace

CApplicationName& TestApplicationName() {
  static CApplicationName name;
  return name;
}

void SetTestApplicationName(const char* name) {
  std::lock_guard<std::mutex> turn(g_settingName);
  TestApplicationName().Set(name);
}
