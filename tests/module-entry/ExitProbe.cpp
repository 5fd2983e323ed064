// exit-probe SERVER unload|exit: loads SERVER, then either unloads it and exits, or exits
// with it still loaded (another thread still running, as at a real process exit).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  void* server = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (server == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  if (std::strcmp(argv[2], "unload") == 0) {
    dlclose(server);
    if (write(STDOUT_FILENO, "unloaded\n", 9) < 0) return 4;
    return 0;
  }
  std::thread([] { pause(); }).detach();
  std::exit(0);
}
