#include "FuzzStore.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzzstore {

namespace {
std::string g_directory;
void RemoveDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(g_directory, ignored);
}
}  // namespace

void UsePrivateStore() {
  if (!g_directory.empty()) return;
  // On a memory file system when there is one: every commit syncs, and disks make that slow.
  char pattern[] = "/dev/shm/orvane-fuzz-XXXXXX";
  if (mkdtemp(pattern) != nullptr) {
    g_directory = pattern;
  } else {
    char fallback[] = "/tmp/orvane-fuzz-XXXXXX";
    if (mkdtemp(fallback) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    g_directory = fallback;
  }
  setenv("ORVANE_REGISTRY", (g_directory + "/registry.db").c_str(), 1);
  std::atexit(&RemoveDirectory);
}

}  // namespace fuzzstore
