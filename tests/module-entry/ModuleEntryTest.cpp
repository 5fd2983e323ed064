// The real liborvane.so loaded and unloaded: what its entry point does, what it exports,
// and how servers tell an unload from the process's exit.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <orvane/orvane.h>

#include "AceCallRecorder.h"
#include "ServerPaths.h"
#include "support/InprocServer.h"
#include "support/TempStore.h"
#include "support/ThreadNames.h"

namespace {

std::string LibraryPath() { return ORVANE_LIBRARY; }

// Standard output of a command, and whether it exited with 0.
std::string RunShell(const std::string& command, bool* succeeded) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *succeeded = false;
    return "";
  }
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  *succeeded = pclose(pipe) == 0;
  return output;
}

class ModuleEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAceCalls(); }
  TempStore m_store;
};

// The module starts ACE only when nothing has, and stops only what it started: this
// program's ACE runs from the moment the library loads, as every host's does.
TEST_F(ModuleEntryTest, LoadAndUnloadWithoutObjectsBalanceOnlyTheModulesOwnAceStart) {
  const struct {
    const char* name;
    bool aceStarted;
    int inits;  // at load, and the finis at unload
  } cases[] = {{"ACE already running", true, 0}, {"ACE not started yet", false, 1}};
  const std::string library = LibraryPath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAceCalls();
    PretendAceNotStarted(!c.aceStarted);
    ASSERT_FALSE(inproc::IsLoaded(library));
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    AceCalls calls = RecordedAceCalls();
    EXPECT_EQ(calls.inits, c.inits);
    EXPECT_EQ(calls.finis, 0);
    EXPECT_TRUE(calls.removedDllComponents.empty());

    ASSERT_EQ(dlclose(handle), 0);
    PretendAceNotStarted(false);
    calls = RecordedAceCalls();
    EXPECT_EQ(calls.inits, c.inits);
    EXPECT_EQ(calls.finis, c.inits);
    // The module's path, as recorded at attach, names what detach removes.
    EXPECT_EQ(calls.removedDllComponents, std::vector<std::string>{RealPath(library)});
    EXPECT_FALSE(inproc::IsLoaded(library));
  }
}

// Loaded through a link elsewhere, the module still knows its real file.
TEST_F(ModuleEntryTest, ModulePathIsTheRealPathOfTheLibrary) {
  const std::string alias = m_store.File("renamed-logger.so");
  ASSERT_EQ(symlink(LibraryPath().c_str(), alias.c_str()), 0);
  void* handle = dlopen(alias.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  ASSERT_EQ(dlclose(handle), 0);
  EXPECT_EQ(RecordedAceCalls().removedDllComponents,
            std::vector<std::string>{RealPath(LibraryPath())});
}

TEST_F(ModuleEntryTest, LibraryCanBeLoadedAgainAfterAnUnload) {
  for (int cycle = 0; cycle < 3; ++cycle) {
    void* handle = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    ASSERT_EQ(dlclose(handle), 0);
    ASSERT_FALSE(inproc::IsLoaded(LibraryPath())) << "cycle " << cycle;
  }
  const AceCalls calls = RecordedAceCalls();
  EXPECT_EQ(calls.finis, calls.inits);
  EXPECT_EQ(calls.removedDllComponents.size(), 3u);
}

// A logger object from a loaded copy of the server, registered as module netio.
IModuleLogger* RegisteredLogger(void* library) {
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(library, "DllGetClassObject"));
  if (getClassObject == nullptr) return nullptr;
  IClassFactory* factory = nullptr;
  if (getClassObject(CLSID_OrvaneLogger, IID_IClassFactory, reinterpret_cast<void**>(&factory)) !=
      S_OK)
    return nullptr;
  IModuleLogger* logger = nullptr;
  factory->CreateInstance(nullptr, IID_IModuleLogger, reinterpret_cast<void**>(&logger));
  factory->Release();
  if (logger != nullptr && logger->RegisterModule("netio") != S_OK) {
    logger->Release();
    return nullptr;
  }
  return logger;
}

// A deep installation tree: two copies of the server whose paths agree in far more than
// MAX_PATH characters. Unloading one leaves the other's registry, and its reload thread.
TEST_F(ModuleEntryTest, CopiesAtLongPathsKeepTheirOwnRegistries) {
  const std::string tree = m_store.File(std::string(200, 'd')) + "/" + std::string(100, 'e');
  const std::string copies[] = {tree + "/a/liborvane.so", tree + "/b/liborvane.so"};
  inproc::ComScope com;
  void* libraries[2] = {};
  IModuleLogger* loggers[2] = {};
  for (int i = 0; i < 2; ++i) {
    std::filesystem::create_directories(std::filesystem::path(copies[i]).parent_path());
    std::filesystem::copy_file(LibraryPath(), copies[i]);
    libraries[i] = dlopen(copies[i].c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(libraries[i], nullptr) << dlerror();
    loggers[i] = RegisteredLogger(libraries[i]);
    ASSERT_NE(loggers[i], nullptr);
  }
  // Each reload thread names itself once it runs, which may be a moment after it was made.
  EXPECT_TRUE(threads::Eventually([] { return threads::Named("ThreadRun").size() == 2; }));
  const std::set<unsigned long> reloadThreads = threads::Named("ThreadRun");
  ASSERT_EQ(reloadThreads.size(), 2u);

  loggers[0]->Release();
  ASSERT_EQ(dlclose(libraries[0]), 0);
  EXPECT_EQ(RecordedAceCalls().removedDllComponents, std::vector<std::string>{RealPath(copies[0])});
  // A copy whose registry was gone would make a new one here, with a new reload thread.
  EXPECT_EQ(loggers[1]->Reload(), S_OK);
  EXPECT_TRUE(threads::Eventually([] { return threads::Named("ThreadRun").size() == 1; }));
  const std::set<unsigned long> left = threads::Named("ThreadRun");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(reloadThreads.count(*left.begin()), 1u) << "the other copy's registry was made anew";

  loggers[1]->Release();
  ASSERT_EQ(dlclose(libraries[1]), 0);
  EXPECT_TRUE(threads::Eventually([] { return threads::Named("ThreadRun").empty(); }));
}

// The host's own ACE singleton, and ACE itself, outlive the server's unloads.
TEST_F(ModuleEntryTest, UnloadLeavesTheHostsAceRunning) {
  bool succeeded = false;
  const std::string output = RunShell("'" ACE_HOST "' '" + LibraryPath() + "' 2>&1", &succeeded);
  EXPECT_TRUE(succeeded) << output;
}

// GCC's unique symbols would make dlclose a no-op.
TEST(LibrarySymbolsTest, NoUniqueSymbols) {
  bool succeeded = false;
  const std::string symbols = RunShell("readelf -Ws --wide '" + LibraryPath() + "'", &succeeded);
  ASSERT_TRUE(succeeded);
  ASSERT_NE(symbols.find("DllGetClassObject"), std::string::npos);  // readelf really read it
  std::istringstream lines(symbols);
  for (std::string line; std::getline(lines, line);)
    EXPECT_EQ(line.find("UNIQUE"), std::string::npos) << line;
}

TEST(LibrarySymbolsTest, ExportsOnlyTheFourServerEntryPoints) {
  bool succeeded = false;
  const std::string symbols =
      RunShell("readelf --dyn-syms --wide '" + LibraryPath() + "'", &succeeded);
  ASSERT_TRUE(succeeded);
  std::set<std::string> exported;
  std::istringstream lines(symbols);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string number, value, size, type, bind, visibility, section, name;
    if (!(fields >> number >> value >> size >> type >> bind >> visibility >> section >> name))
      continue;
    if (section == "UND" || (bind != "GLOBAL" && bind != "WEAK")) continue;
    exported.insert(name);
  }
  EXPECT_EQ(exported, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                             "DllRegisterServer", "DllUnregisterServer"}));
}

std::string Probe(const char* mode, const char* environment = "") {
  bool succeeded = false;
  const std::string output =
      RunShell(std::string(environment) + " '" + EXIT_PROBE + "' '" + PROBE_SERVER + "' " + mode,
               &succeeded);
  return succeeded ? output : "failed: " + output;
}

TEST(ProcessExitTest, UnloadPassesANullReservedPointer) {
  EXPECT_EQ(Probe("unload"), "attach\ndetach unload\nunloaded\n");
}

TEST(ProcessExitTest, ExitPassesANonNullReservedPointer) {
  EXPECT_EQ(Probe("exit"), "attach\ndetach exit\n");
}

// A server whose attach failed set nothing up, so it gets no detach.
TEST(ProcessExitTest, RefusedAttachGetsNoDetach) {
  EXPECT_EQ(Probe("unload", "ORVANE_PROBE_REFUSE_ATTACH=1"), "attach refused\nunloaded\n");
  EXPECT_EQ(Probe("exit", "ORVANE_PROBE_REFUSE_ATTACH=1"), "attach refused\n");
}

}  // namespace
