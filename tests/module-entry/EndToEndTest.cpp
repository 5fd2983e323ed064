// A client that knows only the public header: registration with orvane-regsvr, creation
// through COM, logging, unload when the last object is gone, unregistration.
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <orvane/orvane.h>
#include <orvane/platform/windows.h>

#include "CommandRunner.h"
#include "com/RegistryDump.h"
#include "support/TempStore.h"

namespace {

std::string LibraryPath() { return ORVANE_LIBRARY; }
std::string Regsvr() { return ORVANE_REGSVR; }

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

bool ThreadNamedExists(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  bool found = false;
  while (dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
    std::string threadName;
    if (std::getline(comm, threadName) && threadName == name) found = true;
  }
  closedir(tasks);
  return found;
}

// Polls with a generous deadline; true once the condition holds.
template <class Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const char kSettings[] = "Software\\Vantrel\\Logging\\Orvane";

void SetSetting(const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettings, 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

void CreateKey(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

std::string InprocServerPath() {
  const RegistryDump classes = DumpRegistry(HKEY_CLASSES_ROOT);
  const auto key = classes.find("CLSID\\{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15}\\InprocServer32");
  if (key == classes.end() || key->second.count("") == 0) return "<none>";
  return key->second.at("").substr(2);  // drop "1:" (REG_SZ)
}

TEST(EndToEndTest, RegisterCreateLogUnloadUnregister) {
  TempStore store;
  const std::string logFile = store.File("e2e.log");
  const DWORD fileOutput = 3;
  SetSetting("OutputLoggerType", REG_DWORD, &fileOutput, sizeof fileOutput);
  SetSetting("OutputFilename", REG_SZ, logFile.c_str(), static_cast<DWORD>(logFile.size() + 1));
  CreateKey(HKEY_LOCAL_MACHINE, std::string(kSettings) + "\\Applications Settings\\Billing");
  CreateKey(HKEY_CLASSES_ROOT, "CLSID");  // shared by every class: never one of the three trees
  const RegistryDump baseline = DumpRegistry(HKEY_LOCAL_MACHINE);

  const CommandResult registered = RunCommand("'" + Regsvr() + "' '" + LibraryPath() + "'", store.Directory());
  ASSERT_EQ(registered.exitStatus, 0) << registered.err;
  EXPECT_EQ(InprocServerPath(), RealPath(LibraryPath()));

  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_OrvaneLogger, nullptr, CLSCTX_INPROC_SERVER, IID_IModuleLogger, &object), S_OK);
  auto* logger = static_cast<IModuleLogger*>(object);
  EXPECT_EQ(logger->RegisterApplication("Billing"), S_OK);
  EXPECT_EQ(logger->RegisterModule("netio"), S_OK);
  EXPECT_TRUE(logger->IsRegistered());
  logger->Log(20, "end to end line");
  EXPECT_TRUE(Eventually([] { return ThreadNamedExists("ThreadRun"); }));

  EXPECT_EQ(logger->Release(), 0u);
  CoFreeUnusedLibraries();
  // Unloaded: the registry was deleted and its reload thread stopped, the file closed.
  EXPECT_FALSE(dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD));
  EXPECT_TRUE(Eventually([] { return !ThreadNamedExists("ThreadRun"); }));
  EXPECT_NE(ReadFile(logFile).find("end to end line"), std::string::npos) << ReadFile(logFile);
  CoUninitialize();

  const CommandResult unregistered = RunCommand("'" + Regsvr() + "' /u '" + LibraryPath() + "'", store.Directory());
  ASSERT_EQ(unregistered.exitStatus, 0) << unregistered.err;
  const RegistryDump after = DumpRegistry(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(after, baseline) << DescribeDifference(baseline, after);
}

}  // namespace
