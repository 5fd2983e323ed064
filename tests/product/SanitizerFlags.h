// What the product's own compiles get so that they can link the build's instrumented
// libraries. Only for tests built with ORVANE_TEST_SANITIZE (comma-separated, maybe empty).
#pragma once

#include <string>

inline std::string SanitizerFlags() {
  const std::string list = ORVANE_TEST_SANITIZE;
  return list.empty() ? "" : "-fsanitize=" + list;
}
