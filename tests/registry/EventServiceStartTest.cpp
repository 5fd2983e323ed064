// Which output a new registry starts on when the event service cannot be reached, and what
// a later selection of the event service then does.
#include <orvane/eventsvc.h>

#include "RegistryFixture.h"
#include "logger/ModuleLogger.h"

namespace {

class EventServiceStartTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  }
  void TearDown() override {
    RegistryTest::TearDown();
    CoUninitialize();
  }
  // A new registry, made with COM initialised on this thread, selecting the event service.
  void ExpectNullStartAndNoEventOutput() {
    CLogRegistry& registry = Registry();
    EXPECT_EQ(registry.LoggerOfType(OutputType::EventService), nullptr);
    EXPECT_EQ(registry.CurrentLogger(), registry.LoggerOfType(OutputType::None));
    UseConsole();
    CModuleLogger* object = new CModuleLogger(nullptr);
    object->RegisterModule("netio");
    SetRootOutput(OutputType::EventService);
    EXPECT_EQ(object->Reload(), S_OK);
    EXPECT_EQ(registry.CurrentLogger(), registry.LoggerOfType(OutputType::Console)) << "type 2 has no effect";
    object->Release();
  }
};

TEST_F(EventServiceStartTest, ServiceNotRegistered) { ExpectNullStartAndNoEventOutput(); }

TEST_F(EventServiceStartTest, ServiceRegisteredToAMissingFile) {
  for (const CLSID* clsid : {&CLSID_EventService, &CLSID_EventChannel}) {
    const std::string key = settings::ClassKey(*clsid);
    EXPECT_NE(key, "");
    settings::SetString(key + "\\InprocServer32", nullptr, "/nonexistent/liborvane-eventsvc.so",
                        HKEY_CLASSES_ROOT);
    settings::SetString(key + "\\InprocServer32", "ThreadingModel", "Both", HKEY_CLASSES_ROOT);
  }
  void* service = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_EventService, nullptr, CLSCTX_INPROC_SERVER, IID_IEventService,
                             &service),
            CO_E_DLLNOTFOUND);
  ExpectNullStartAndNoEventOutput();
}

}  // namespace
