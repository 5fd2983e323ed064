// DllCanUnloadNow over the object and lock counts, and DllMain's other notifications.
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <orvane/orvane.h>

#include "com/ComTestModule.h"
#include "serverkit/ModuleState.h"
#include "serverkit/ServerModule.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
STDAPI DllCanUnloadNow(void);

namespace {

IUnknown* CreateLogger(IClassFactory* factory) {
  void* object = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IModuleLogger, &object), S_OK);
  return static_cast<IUnknown*>(object);
}

TEST(UnloadAccountingTest, LiveObjectHoldsTheModuleUntilItsLastRelease) {
  IClassFactory* factory = LoggerFactory();
  ASSERT_NE(factory, nullptr);
  IUnknown* object = CreateLogger(factory);
  ASSERT_NE(object, nullptr);
  factory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  object->AddRef();
  object->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  object->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(UnloadAccountingTest, HeldFactoryDoesNotHoldTheModuleButItsLockDoes) {
  IClassFactory* factory = LoggerFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  factory->LockServer(TRUE);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  factory->Release();
}

TEST(UnloadAccountingTest, LockCountBelowZeroDoesNotHoldTheModule) {
  IClassFactory* factory = LoggerFactory();
  ASSERT_NE(factory, nullptr);
  factory->LockServer(FALSE);
  EXPECT_EQ(g_lockCount, -1);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  // Objects still hold it, whatever the lock count.
  IUnknown* object = CreateLogger(factory);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  object->Release();
  factory->LockServer(TRUE);
  factory->Release();
  EXPECT_EQ(g_lockCount, 0);
}

TEST(ModuleEntryTest, ThreadNotificationsChangeNothing) {
  const std::string pathBefore = ModulePath();
  const HINSTANCE instanceBefore = g_moduleInstance;
  for (DWORD reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH})
    EXPECT_EQ(DllMain(reinterpret_cast<HINSTANCE>(0x1000), reason, nullptr), TRUE);
  EXPECT_EQ(ModulePath(), pathBefore);
  EXPECT_EQ(g_moduleInstance, instanceBefore);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(ModuleEntryTest, AttachRecordedTheModulesRealPath) {
  EXPECT_EQ(ModulePath(), TestProgramPath());
  EXPECT_EQ(g_moduleInstance, TestProgramInstance());
}

// An instance the system cannot name fails the attach and leaves the module as it was.
TEST(ModuleEntryTest, AttachWithoutAModuleFileFails) {
  const std::string pathBefore = ModulePath();
  const HINSTANCE instanceBefore = g_moduleInstance;
  EXPECT_EQ(DllMain(reinterpret_cast<HINSTANCE>(0x1000), DLL_PROCESS_ATTACH, nullptr), FALSE);
  EXPECT_EQ(g_moduleInstance, instanceBefore);
  EXPECT_EQ(ModulePath(), pathBefore);
}

}  // namespace
