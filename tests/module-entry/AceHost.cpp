// ace-host SERVER: a host that uses ACE itself, never calling ACE::init, as a program with
// ACE singletons of its own does. It loads the server, makes it build its registry, unloads
// it, twice, and checks that its own singleton and ACE lived through it. Exit status 0
// when they did; the broken check on stderr otherwise.
#include <dlfcn.h>

#include <cstdio>

#include <ace/Null_Mutex.h>
#include <ace/Object_Manager.h>
#include <ace/Singleton.h>

#include <orvane/orvane.h>
#include <orvane/platform/windows.h>

namespace {

bool g_hostStateDestroyed = false;

struct CHostState {
  int value = 0;
  ~CHostState() { g_hostStateDestroyed = true; }
};
typedef ACE_Singleton<CHostState, ACE_Null_Mutex> HostState;

int Fail(const char* what) {
  std::fprintf(stderr, "ace-host: %s\n", what);
  return 1;
}

// Loads the server, registers a module in it (which makes its registry) and unloads it.
int UseServer(const char* path) {
  void* server = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (server == nullptr) return Fail(dlerror());
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(server, "DllGetClassObject"));
  IClassFactory* factory = nullptr;
  if (getClassObject == nullptr || getClassObject(CLSID_OrvaneLogger, IID_IClassFactory,
                                                  reinterpret_cast<void**>(&factory)) != S_OK)
    return Fail("no class factory");
  IModuleLogger* logger = nullptr;
  const HRESULT created =
      factory->CreateInstance(nullptr, IID_IModuleLogger, reinterpret_cast<void**>(&logger));
  factory->Release();
  if (FAILED(created)) return Fail("no logger object");
  const HRESULT registered = logger->RegisterModule("host");
  logger->Release();
  if (registered != S_OK) return Fail("RegisterModule failed");
  if (dlclose(server) != 0) return Fail(dlerror());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  CHostState* const state = HostState::instance();
  if (state == nullptr) return Fail("no singleton");
  state->value = 42;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("CoInitializeEx");
  for (int cycle = 0; cycle < 2; ++cycle) {
    if (UseServer(argv[1]) != 0) return 1;
    if (g_hostStateDestroyed) return Fail("the server's unload destroyed the host's singleton");
    if (ACE_Object_Manager::shutting_down()) return Fail("the server's unload shut ACE down");
    if (HostState::instance() != state || state->value != 42)
      return Fail("the host's singleton changed");
  }
  CoUninitialize();
  return 0;
}
