// A host that loads the COM server with dlopen, uses it and unloads it again, N times, as a
// host freeing unused libraries does, and reports through its exit status (0: every check
// held):
//   DlopenHost N SERVER    N cycles of dlopen, DllGetClassObject, CreateInstance,
//                          RegisterApplication, RegisterModule, Log, Release, dlclose
// After the last cycle no thread of the server or of what it loaded may be left. Built twice:
// linked with the platform, as clients are, so that only the server comes and goes; and
// linked with neither, so that the server's unload takes the platform's last reference. So
// it calls nothing of the platform: the server is reached through its exports alone.
// The store is the one ORVANE_REGISTRY names; the server must be registered in it.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <orvane/orvane.h>

namespace {

// {00000001-0000-0000-C000-000000000046}, as the platform's IID_IClassFactory.
const GUID kClassFactoryId = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

typedef HRESULT (*GetClassObjectFunction)(const GUID&, const GUID&, void**);

int Fail(const std::string& what) {
  std::fprintf(stderr, "dlopen-host: %s\n", what.c_str());
  return 1;
}

// The process's threads: id to name.
std::map<std::string, std::string> Threads() {
  std::map<std::string, std::string> threads;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    threads[task.path().filename().string()] = name;
  }
  return threads;
}

// The threads that are not in before: how many, and their names.
std::string ThreadsBeyond(const std::map<std::string, std::string>& before) {
  int count = 0;
  std::string names;
  for (const auto& [id, name] : Threads()) {
    if (before.count(id) != 0) continue;
    ++count;
    names += " " + name;
  }
  return count == 0 ? std::string() : std::to_string(count) + ":" + names;
}

bool IsLoaded(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

int Cycle(const char* server, int cycle) {
  const std::string at = ", cycle " + std::to_string(cycle);
  void* library = dlopen(server, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Fail(std::string("dlopen: ") + dlerror());
  auto getClassObject =
      reinterpret_cast<GetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  if (getClassObject == nullptr) return Fail("no DllGetClassObject");
  IClassFactory* factory = nullptr;
  if (FAILED(
          getClassObject(CLSID_OrvaneLogger, kClassFactoryId, reinterpret_cast<void**>(&factory))))
    return Fail("DllGetClassObject" + at);
  IModuleLogger* object = nullptr;
  if (FAILED(
          factory->CreateInstance(nullptr, IID_IModuleLogger, reinterpret_cast<void**>(&object))))
    return Fail("CreateInstance" + at);
  if (object->RegisterApplication("DlopenHost") != S_OK ||
      object->RegisterModule("dlopen-cycle") != S_OK)
    return Fail("RegisterModule" + at);
  object->Log(20, "one line per cycle");
  object->Release();
  factory->Release();
  dlclose(library);
  if (IsLoaded(server)) return Fail("dlclose left the library loaded" + at);
  return 0;
}

int Cycles(int cycles, const char* server) {
  // ThreadSanitizer starts a thread of its own with the process's first new thread: made
  // here, it is among the threads that were there before.
  std::thread([] {}).join();
  const std::map<std::string, std::string> before = Threads();
  for (int i = 0; i < cycles; ++i)
    if (const int rc = Cycle(server, i); rc != 0) return rc;
  // A thread's task entry goes a moment after it ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string left;
  while (!(left = ThreadsBeyond(before)).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!left.empty()) return Fail("threads left after the last unload: " + left);
  std::printf("%d dlopen cycles, no thread left\n", cycles);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: see the head of DlopenHost.cpp\n");
    return 2;
  }
  return Cycles(std::atoi(argv[1]), argv[2]);
}
