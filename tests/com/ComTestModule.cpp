#include "com/ComTestModule.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <gtest/gtest.h>
#include <orvane/orvane.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

HINSTANCE TestProgramInstance() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&TestProgramInstance), &info) == 0) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

std::string TestProgramPath() {
  char path[PATH_MAX];
  return realpath("/proc/self/exe", path) != nullptr ? path : "";
}

IClassFactory* LoggerFactory() {
  void* factory = nullptr;
  EXPECT_EQ(DllGetClassObject(CLSID_OrvaneLogger, IID_IClassFactory, &factory), S_OK);
  return static_cast<IClassFactory*>(factory);
}

namespace {

class CModuleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(DllMain(TestProgramInstance(), DLL_PROCESS_ATTACH, nullptr), TRUE);
  }
  void TearDown() override {
    EXPECT_EQ(DllMain(TestProgramInstance(), DLL_PROCESS_DETACH, nullptr), TRUE);
  }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new CModuleEnvironment);

}  // namespace
