// Which output a new registry starts on, with and without the event service, and what a
// later selection of the event service then does.
#include <orvane/eventsvc.h>

#include "RegistryFixture.h"
#include "logger/ModuleLogger.h"
#include "support/InprocServer.h"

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
    EXPECT_EQ(registry.CurrentLogger(), registry.LoggerOfType(OutputType::Console))
        << "type 2 has no effect";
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

// A new process with these settings logs to the system log; so does the running one once
// the application's key appears.
TEST_F(EventServiceStartTest, KeyCreatedWhileNoTypeIsSetEndsTheSilenceOnTheEventService) {
  ASSERT_EQ(inproc::Register(ORVANE_EVENTSVC_PATH), S_OK);
  // Nobody listens there: the events are dropped.
  settings::SetString("Software\\Vantrel\\Logging\\EventService", "SocketPath",
                      m_store->File("nobody.sock"));
  settings::CreateKey(std::string(settings::kRoot) + "\\Applications Settings");
  SetRoot("SuppressUnknownApplications", 1);
  CLogger* const eventLogger = Registry().LoggerOfType(OutputType::EventService);
  ASSERT_NE(eventLogger, nullptr);
  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterApplication("Stranger");
  object->RegisterModule("netio");
  EXPECT_TRUE(object->IsSuppressed(1));

  settings::CreateKey(settings::ApplicationKey("Stranger"));
  EXPECT_EQ(object->Reload(), S_OK);
  EXPECT_EQ(Registry().CurrentLogger(), eventLogger);
  EXPECT_FALSE(object->IsSuppressed(35));
  EXPECT_TRUE(object->IsSuppressed(36));
  object->Release();
}

}  // namespace
