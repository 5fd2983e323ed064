// Loads, uses and unloads the COM server in one process, the way a host does, and reports
// through its exit status (0: every check held). Modes:
//   com N SERVER         N cycles of CoInitializeEx, CoCreateInstance, RegisterModule, Log,
//                        Release, CoFreeUnusedLibraries, CoUninitialize
//   exit|_exit SERVER    live objects, threads logging and reloading, then exit or _exit
//   fork N SERVER DIR quiet|busy
//                        forks N children while the parent holds a registry (busy: while
//                        other threads log and reload); each child writes its own settings,
//                        logs to its own file DIR/child-I.log and exits
//   fork-follow SERVER   forks a child that only holds the parent's logger object; the child
//                        follows a change the parent makes next, unloads the server and
//                        exits, at once
// The store is the one ORVANE_REGISTRY names; the server must be registered in it.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvane.h>
#include <orvane/platform/windows.h>

#include "support/ChildProcess.h"
#include "support/InprocServer.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"

namespace {
bool g_inForkedChild = false;
}  // namespace

// A forked child holds copies of what the parent's other threads were using (a load under
// way, say); those threads are not in the child, so LeakSanitizer would count their memory
// as lost when the child exits. The parent's own exit is still checked.
extern "C" int __lsan_is_turned_off() { return g_inForkedChild ? 1 : 0; }

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "unload-helper: %s\n", what.c_str());
  return 1;
}

bool ReloadThreadRunning() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "ThreadRun") return true;
  }
  return false;
}

// Polls for the reload thread to appear or go; it names itself, and its task entry goes
// when the kernel has reaped it, each a moment after the call that caused it.
bool WaitForReloadThread(bool running) {
  for (int i = 0; i < 20000; ++i) {
    if (ReloadThreadRunning() == running) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

IModuleLogger* CreateThroughCom(HRESULT& hr) {
  IModuleLogger* object = nullptr;
  hr = CoCreateInstance(CLSID_OrvaneLogger, nullptr, CLSCTX_INPROC_SERVER, IID_IModuleLogger,
                        reinterpret_cast<void**>(&object));
  return object;
}

int ComCycles(int cycles, const char* server) {
  for (int i = 0; i < cycles; ++i) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("CoInitializeEx");
    HRESULT hr;
    IModuleLogger* object = CreateThroughCom(hr);
    if (FAILED(hr) || object == nullptr) return Fail("CoCreateInstance " + std::to_string(hr));
    if (object->RegisterModule("cycle") != S_OK) return Fail("RegisterModule");
    object->Log(20, "one line per cycle");
    if (!WaitForReloadThread(true)) return Fail("no reload thread in cycle " + std::to_string(i));
    object->Release();
    CoFreeUnusedLibraries();
    if (inproc::IsLoaded(server))
      return Fail("still loaded after CoFreeUnusedLibraries, cycle " + std::to_string(i));
    if (!WaitForReloadThread(false))
      return Fail("reload thread outlived the unload, cycle " + std::to_string(i));
    CoUninitialize();
  }
  std::printf("%d com cycles\n", cycles);
  return 0;
}

// Threads that log and reload without end; exit and _exit must end them.
int ExitWithWork(bool plainExit) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("CoInitializeEx");
  HRESULT hr;
  IModuleLogger* logger = CreateThroughCom(hr);
  IModuleLogger* reloader = CreateThroughCom(hr);
  if (logger == nullptr || reloader == nullptr) return Fail("CoCreateInstance");
  logger->RegisterModule("exiting");
  std::atomic<int> passes{0};
  std::thread([logger] {
    for (;;) logger->Log(20, "logging while the process exits");
  }).detach();
  std::thread([reloader, &passes] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (;;) {
      reloader->Reload();
      ++passes;
    }
  }).detach();
  while (passes < 3) std::this_thread::yield();
  if (plainExit) std::exit(0);
  _exit(0);
}

int ForkChild(IModuleLogger* inherited, const std::string& directory, int index) {
  g_inForkedChild = true;
  const std::string app = "ForkChild-" + std::to_string(index);
  const std::string file = directory + "/child-" + std::to_string(index) + ".log";
  try {
    settings::SetOutputType(settings::ApplicationKey(app), OutputType::File);
    settings::SetString(settings::ApplicationKey(app), "OutputFilename", file);
    settings::SetDword(settings::ApplicationKey(app), "DefaultLogLevel", 45);
  } catch (const std::exception& error) {
    return Fail(std::string("child store call: ") + error.what());
  }
  inherited->RegisterApplication(app.c_str());
  for (int i = 0; i < 100; ++i) inherited->Log(20, ("child line " + std::to_string(i)).c_str());
  HRESULT hr;
  IModuleLogger* fresh = CreateThroughCom(hr);
  if (fresh == nullptr) return Fail("CoCreateInstance in the child");
  fresh->RegisterModule("child-module");
  fresh->Log(20, "from a new object");
  fresh->Release();
  return 0;
}

// A child that logs a hundred lines and exits has no reason to take longer than this.
constexpr int kChildDeadlineSeconds = 20;

int Forks(int count, const char* /*server*/, const std::string& directory, bool busy) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("CoInitializeEx");
  HRESULT hr;
  IModuleLogger* object = CreateThroughCom(hr);
  if (object == nullptr) return Fail("CoCreateInstance");
  object->RegisterModule("forking");
  object->RegisterApplication("ForkParent");
  std::atomic<bool> stop{false};
  std::atomic<int> logged{0};
  std::atomic<int> reloaded{0};
  std::vector<std::thread> workers;
  if (busy) {
    workers.emplace_back([&] {
      for (; !stop; ++logged) object->Log(20, "parent line");
    });
    workers.emplace_back([&] {
      for (; !stop; ++reloaded) object->Reload();
    });
    // Forks while the workers work, not while they start: a thread that is starting may
    // hold a lock of the sanitizers' allocator, which a child's own new thread would wait
    // for, for ever (glibc's allocator is safe across fork; theirs is not).
    while (logged < 100 || reloaded < 3) std::this_thread::yield();
  }
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    std::fflush(nullptr);
    const child::Outcome outcome = child::RunInChild(
        [&] {
          int rc = ForkChild(object, directory, i);
          std::exit(rc);
          return rc;
        },
        kChildDeadlineSeconds);
    if (!outcome.ExitedWith(0)) {
      std::fprintf(stderr, "unload-helper: child %d %s\n", i, outcome.Describe().c_str());
      ++failures;
      break;  // one is enough; the others would only wait out the same deadline
    }
  }
  stop = true;
  for (auto& worker : workers) worker.join();
  object->Release();
  CoUninitialize();
  return failures == 0 ? 0 : 1;
}

// The probe of application ForkFollow starts with level 30 suppressed; the test set that.
int ForkFollows(const char* server) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("CoInitializeEx");
  HRESULT hr;
  IModuleLogger* object = CreateThroughCom(hr);
  if (object == nullptr) return Fail("CoCreateInstance");
  object->RegisterApplication("ForkFollow");
  object->RegisterModule("probe");
  if (!object->IsSuppressed(30)) return Fail("the probe did not start quiet");
  int followed[2];
  if (pipe(followed) != 0) return Fail("pipe");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return Fail("fork");
  if (pid == 0) {
    g_inForkedChild = true;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kChildDeadlineSeconds);
    while (object->IsSuppressed(30)) {
      if (std::chrono::steady_clock::now() > deadline) _exit(3);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const char byte = 'F';
    if (write(followed[1], &byte, 1) != 1) _exit(4);
    object->Release();
    CoFreeUnusedLibraries();
    if (inproc::IsLoaded(server)) _exit(5);
    CoUninitialize();
    std::exit(0);
  }
  close(followed[1]);
  // Past the child's start, so that what it follows is a change, not its first load.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  settings::SetDword(settings::ModuleKey("ForkFollow", "probe"), "DefaultLogLevel", 40);
  pollfd answer = {followed[0], POLLIN, 0};
  char byte = 0;
  if (poll(&answer, 1, kChildDeadlineSeconds * 1000) != 1 || read(followed[0], &byte, 1) != 1) {
    kill(pid, SIGKILL);
    child::Wait(pid, kChildDeadlineSeconds);
    return Fail("the child did not follow the change");
  }
  const auto followedAt = std::chrono::steady_clock::now();
  const child::Outcome outcome = child::Wait(pid, kChildDeadlineSeconds);
  const auto ending = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - followedAt);
  close(followed[0]);
  object->Release();
  CoUninitialize();
  if (!outcome.ExitedWith(0)) return Fail("child: " + outcome.Describe());
  // Waiting for a thread the child does not have would be a hang, not a slow exit.
  if (ending > std::chrono::seconds(5))
    return Fail("the child took " + std::to_string(ending.count()) + " ms to unload and exit");
  std::printf("the child unloaded and exited in %lld ms\n", static_cast<long long>(ending.count()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "com" && argc == 4) return ComCycles(std::atoi(argv[2]), argv[3]);
  if ((mode == "exit" || mode == "_exit") && argc == 3) return ExitWithWork(mode == "exit");
  if (mode == "fork-follow" && argc == 3) return ForkFollows(argv[2]);
  if (mode == "fork" && argc == 6)
    return Forks(std::atoi(argv[2]), argv[3], argv[4], std::strcmp(argv[5], "busy") == 0);
  std::fprintf(stderr, "usage: see the head of UnloadHelper.cpp\n");
  return 2;
}
