// A client that knows only the public header: registration with orvane-regsvr, creation
// through COM, logging, unload when the last object is gone, unregistration.
#include <string>

#include <gtest/gtest.h>
#include <orvane/orvane.h>
#include <orvane/platform/windows.h>

#include "CommandRunner.h"
#include "ServerPaths.h"
#include "com/RegistryDump.h"
#include "support/Files.h"
#include "support/InprocServer.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"
#include "support/TempStore.h"
#include "support/ThreadNames.h"

namespace {

std::string LibraryPath() { return ORVANE_LIBRARY; }
std::string Regsvr() { return ORVANE_REGSVR; }

TEST(EndToEndTest, RegisterCreateLogUnloadUnregister) {
  TempStore store;
  const std::string logFile = store.File("e2e.log");
  ASSERT_NO_THROW(settings::SetOutputType(settings::kRoot, OutputType::File));
  ASSERT_NO_THROW(settings::SetString(settings::kRoot, "OutputFilename", logFile));
  ASSERT_NO_THROW(settings::CreateKey(settings::ApplicationKey("Billing")));
  // shared by every class: never one of the three trees
  ASSERT_NO_THROW(settings::CreateKey("CLSID", HKEY_CLASSES_ROOT));
  const RegistryDump baseline = DumpRegistry(HKEY_LOCAL_MACHINE);

  const CommandResult registered =
      RunCommand("'" + Regsvr() + "' '" + LibraryPath() + "'", store.Directory());
  ASSERT_EQ(registered.exitStatus, 0) << registered.err;
  EXPECT_EQ(InprocServerPath(), RealPath(LibraryPath()));

  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_OrvaneLogger, nullptr, CLSCTX_INPROC_SERVER, IID_IModuleLogger,
                             &object),
            S_OK);
  auto* logger = static_cast<IModuleLogger*>(object);
  EXPECT_EQ(logger->RegisterApplication("Billing"), S_OK);
  EXPECT_EQ(logger->RegisterModule("netio"), S_OK);
  EXPECT_TRUE(logger->IsRegistered());
  logger->Log(20, "end to end line");
  EXPECT_TRUE(threads::Eventually([] { return !threads::Named("ThreadRun").empty(); }));

  EXPECT_EQ(logger->Release(), 0u);
  CoFreeUnusedLibraries();
  // Unloaded: the registry was deleted and its reload thread stopped, the file closed.
  EXPECT_FALSE(inproc::IsLoaded(LibraryPath()));
  EXPECT_TRUE(threads::Eventually([] { return threads::Named("ThreadRun").empty(); }));
  EXPECT_NE(files::ReadFile(logFile).find("end to end line"), std::string::npos)
      << files::ReadFile(logFile);
  CoUninitialize();

  const CommandResult unregistered =
      RunCommand("'" + Regsvr() + "' /u '" + LibraryPath() + "'", store.Directory());
  ASSERT_EQ(unregistered.exitStatus, 0) << unregistered.err;
  const RegistryDump after = DumpRegistry(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(after, baseline) << DescribeDifference(baseline, after);
}

}  // namespace
