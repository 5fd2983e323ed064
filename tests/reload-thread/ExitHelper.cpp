// Loads the probe, waits until its reload thread is in the middle of a pass, and exits.
#include <dlfcn.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>

int main() {
  void* probe = dlopen(RELOAD_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
  if (probe == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 2;
  }
  auto inPass = reinterpret_cast<int (*)()>(dlsym(probe, "ProbeInPass"));
  auto passes = reinterpret_cast<int (*)()>(dlsym(probe, "ProbePasses"));
  if (inPass == nullptr || passes == nullptr) return 3;
  while (passes() < 2 || !inPass()) sched_yield();
  std::exit(0);
}
