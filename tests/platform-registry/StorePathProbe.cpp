// Prints the store the registry functions would use, for tests that run it setuid.
#include <orvane/platform/RegistryStoreInfo.h>

#include <cstdio>

int main() {
  char path[4096];
  const DWORD length = OrvaneRegGetStorePath(path, sizeof path);
  if (length == 0 || length >= sizeof path) return 1;
  std::printf("%s\n", path);
  return 0;
}
