#include "eventsvc/ServiceFixture.h"

#include <unistd.h>

#include "support/Settings.h"

const char kServiceSettingsKey[] = "Software\\Vantrel\\Logging\\EventService";

std::string EventServicePath() { return ORVANE_EVENTSVC_PATH; }

void ServiceFixture::SetUp() {
  ASSERT_EQ(m_com.Result(), S_OK);
  ASSERT_EQ(inproc::Register(EventServicePath()), S_OK);
  ASSERT_TRUE(m_rsyslog.Start()) << m_rsyslog.Error();
  settings::SetString(kServiceSettingsKey, "SocketPath", m_rsyslog.SocketPath());
  settings::SetString(kServiceSettingsKey, "Format", "rfc5424");
}

void ServiceFixture::TearDown() {
  // Every object of every case is released by now: the server must agree.
  EXPECT_EQ(inproc::CanUnloadNow(EventServicePath()), S_OK);
  CoFreeUnusedLibraries();
}

Ref<IEventWriter> ServiceFixture::MakeWriter(Ref<IEventChannel>* channel) {
  Ref<IEventService> service;
  Ref<IEventChannel> ownChannel;
  Ref<IUnknown> made;
  Ref<IEventWriter> writer;
  EXPECT_EQ(CoCreateInstance(CLSID_EventService, nullptr, CLSCTX_INPROC_SERVER, IID_IEventService,
                             service.Out()),
            S_OK);
  EXPECT_EQ(CoCreateInstance(CLSID_EventChannel, nullptr, CLSCTX_INPROC_SERVER, IID_IEventChannel,
                             ownChannel.Out()),
            S_OK);
  if (service.Get() == nullptr || ownChannel.Get() == nullptr) return writer;
  if (channel != nullptr) *channel->Out() = ownChannel.Share();
  EXPECT_EQ(service->GetWriter(reinterpret_cast<IUnknown**>(made.Out()), ownChannel.Share()), S_OK);
  if (made.Get() != nullptr) {
    EXPECT_EQ(made->QueryInterface(IID_IEventWriter, writer.Out()), S_OK);
  }
  return writer;
}

std::string ServiceFixture::Line(int syslogSeverity, const std::string& appName,
                                 const std::string& sd, const std::string& text) {
  return std::to_string(syslogSeverity) + " " + appName + " " + std::to_string(getpid()) + " " +
         sd + " " + text;
}

std::vector<std::string> ServiceFixture::Expect(size_t count) {
  const std::vector<std::string> lines = m_rsyslog.WaitForLines(count);
  EXPECT_EQ(lines.size(), count);
  return lines;
}
