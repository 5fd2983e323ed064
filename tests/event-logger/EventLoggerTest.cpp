// CEventLogger against a stand-in service: every failure of Connect, the references it
// leaves, and the exact calls Write makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <orvane/eventsvc.h>
#include <orvane/platform/windows.h>

#include "event-logger/FakeEventService.h"
#include "sinks/EventLogger.h"
#include "support/InprocServer.h"
#include "support/Settings.h"
#include "support/TempStore.h"
#include "support/TestApplicationName.h"

namespace {

const char kServiceKey[] = "CLSID\\{816EA9D5-3791-48BE-9C6F-5E8AB134E809}\\InprocServer32";
const char kChannelKey[] = "CLSID\\{9E31C562-8A97-4CC6-96DA-F3F6A8CEBCFB}\\InprocServer32";

class EventLoggerFake : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_com.Result(), S_OK);
    FakeEventServiceSetMode(kFakeWorks);
    FakeEventServiceTakeEvents();
    SetTestApplicationName("Billing");
    g_threadId = false;
    m_faultsBefore = FakeEventServiceFaults();
  }
  void TearDown() override {
    EXPECT_EQ(FakeEventServiceLiveObjects(), 0);
    EXPECT_EQ(FakeEventServiceFaults(), m_faultsBefore);
    g_threadId = false;
    SetTestApplicationName("");
  }
  static void RegisterFake(const char* key) {
    settings::SetString(key, "", ORVANE_FAKE_EVENTSVC_PATH, HKEY_CLASSES_ROOT);
  }
  void RegisterBoth() {
    RegisterFake(kServiceKey);
    RegisterFake(kChannelKey);
  }
  // The one event that a Write at level sent.
  FakeEvent WriteOne(int level, const char* module = "netio", const char* text = "connected") {
    CEventLogger logger(TestApplicationName());
    EXPECT_EQ(logger.Connect(), S_OK);
    logger.Write(module, level, text);
    const std::vector<FakeEvent> events = FakeEventServiceTakeEvents();
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? FakeEvent{} : events[0];
  }

  TempStore m_store;
  inproc::ComScope m_com;
  long m_faultsBefore = 0;
};

TEST_F(EventLoggerFake, ConnectFailsWithTheFailingStepAndHoldsNothing) {
  const struct {
    const char* name;
    bool service;
    bool channel;
    FakeMode mode;
    HRESULT expected;
  } cases[] = {
      {"service class not registered", false, true, kFakeWorks, REGDB_E_CLASSNOTREG},
      {"channel class not registered", true, false, kFakeWorks, REGDB_E_CLASSNOTREG},
      {"GetWriter fails", true, true, kFakeGetWriterFails, kFakeGetWriterFailure},
      {"no IEventWriter", true, true, kFakeNoWriterInterface, E_NOINTERFACE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings::DeleteTree("CLSID", HKEY_CLASSES_ROOT);
    if (c.service) RegisterFake(kServiceKey);
    if (c.channel) RegisterFake(kChannelKey);
    FakeEventServiceSetMode(c.mode);
    {
      CEventLogger logger(TestApplicationName());
      EXPECT_EQ(logger.Connect(), c.expected);
      EXPECT_EQ(FakeEventServiceLiveObjects(), 0);
      logger.Write("netio", 30, "goes nowhere");
      EXPECT_TRUE(FakeEventServiceTakeEvents().empty());
    }  // a logger left without a writer releases nothing
    EXPECT_EQ(FakeEventServiceFaults(), m_faultsBefore);
  }
}

TEST_F(EventLoggerFake, ConnectKeepsOnlyTheWriterUntilDestroyed) {
  RegisterBoth();
  {
    CEventLogger logger(TestApplicationName());
    ASSERT_EQ(logger.Connect(), S_OK);
    EXPECT_EQ(FakeEventServiceLiveObjects(), 1);
    EXPECT_EQ(logger.Connect(), S_FALSE);  // a second call changes nothing
    EXPECT_EQ(FakeEventServiceLiveObjects(), 1);
    EXPECT_FALSE(logger.IsNull());
  }
  EXPECT_EQ(FakeEventServiceLiveObjects(), 0);
}

TEST_F(EventLoggerFake, EachLevelHasItsSeverityAndHeader) {
  RegisterBoth();
  const struct {
    int level;
    int severity;
    const char* header;
  } cases[] = {
      {5, 3, "[#Emergency Billing(netio)]"}, {10, 2, "[#Alert    Billing(netio)]"},
      {15, 2, "[#Critical Billing(netio)]"}, {20, 2, "[#Error    Billing(netio)]"},
      {25, 1, "[#Warning  Billing(netio)]"}, {30, 1, "[#Notice   Billing(netio)]"},
      {35, 0, "[#Info     Billing(netio)]"}, {40, 0, "[#Debug_1  Billing(netio)]"},
      {41, 0, "[#Debug_2  Billing(netio)]"}, {42, 0, "[#Debug_3  Billing(netio)]"},
      {1, 3, "[#Level_1  Billing(netio)]"},  {36, 3, "[#Level_36 Billing(netio)]"},
      {43, 3, "[#Level_43 Billing(netio)]"}, {45, 3, "[#Level_45 Billing(netio)]"},
      {0, 3, "[#None     Billing(netio)]"},  {-1, 3, "[#None     Billing(netio)]"},
      {46, 3, "[#None     Billing(netio)]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    const FakeEvent event = WriteOne(c.level);
    EXPECT_EQ(event.severity, c.severity);
    EXPECT_EQ(event.header, c.header);
    EXPECT_EQ(event.application, "Billing");
    EXPECT_EQ(event.module, "netio");
    EXPECT_EQ(event.text, "connected");
    EXPECT_EQ(event.reserved, 0u);
  }
}

// A service of the first version has no place to take: the line goes through WriteEvent,
// as Write sends it.
TEST_F(EventLoggerFake, AServiceWithoutThePlaceGetsTheLineAsWriteSendsIt) {
  RegisterBoth();
  {
    CEventLogger logger(TestApplicationName());
    ASSERT_EQ(logger.Connect(), S_OK);
    logger.WriteAt("netio", 20, "refused", SourceLocation{"src/netio.cpp", 42, "Connect"});
  }
  const std::vector<FakeEvent> events = FakeEventServiceTakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].severity, 2);
  EXPECT_EQ(events[0].header, "[#Error    Billing(netio)]");
  EXPECT_EQ(events[0].text, "refused");
}

TEST_F(EventLoggerFake, ThreadIdGoesIntoTheHeaderOnly) {
  RegisterBoth();
  g_threadId = true;
  char expected[64];
  std::snprintf(expected, sizeof expected, "[#Notice   Billing(netio) (%x)]",
                static_cast<unsigned>(GetCurrentThreadId()));
  const FakeEvent event = WriteOne(30);
  EXPECT_EQ(event.header, expected);
  EXPECT_EQ(event.text, "connected");
}

TEST_F(EventLoggerFake, HeaderIsCutAt255AndTextIsNot) {
  RegisterBoth();
  const std::string module(300, 'm');
  const std::string text(5000, 't');
  const FakeEvent event = WriteOne(35, module.c_str(), text.c_str());
  EXPECT_EQ(event.header, ("[#Info     Billing(" + module).substr(0, 255));
  EXPECT_EQ(event.module, module);
  EXPECT_EQ(event.text, text);

  SetTestApplicationName("");
  EXPECT_EQ(WriteOne(35).header, "[#Info     (netio)]");
}

}  // namespace
