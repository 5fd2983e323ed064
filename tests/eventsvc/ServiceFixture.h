// The real event service, registered in a private store and activated through COM, with a
// private rsyslogd configured as its system log, in RFC 5424.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <orvane/eventsvc.h>
#include <orvane/platform/windows.h>

#include "support/InprocServer.h"
#include "support/Rsyslog.h"
#include "support/TempStore.h"

// Owns one reference.
template <typename Interface>
class Ref {
 public:
  Ref() = default;
  explicit Ref(Interface* pointer) : m_pointer(pointer) {}
  ~Ref() { Reset(); }
  Ref(Ref&& other) noexcept : m_pointer(other.m_pointer) { other.m_pointer = nullptr; }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  void Reset() {
    if (m_pointer != nullptr) m_pointer->Release();
    m_pointer = nullptr;
  }
  Interface* operator->() const { return m_pointer; }
  Interface* Get() const { return m_pointer; }
  void** Out() { return reinterpret_cast<void**>(&m_pointer); }
  // A new reference for a callee that takes one over.
  Interface* Share() const {
    m_pointer->AddRef();
    return m_pointer;
  }

 private:
  Interface* m_pointer = nullptr;
};

std::string EventServicePath();
extern const char kServiceSettingsKey[];

class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A writer from a new service and channel; keeps the channel in *channel when asked.
  Ref<IEventWriter> MakeWriter(Ref<IEventChannel>* channel = nullptr);
  // The line rsyslog writes for an event of this process.
  static std::string Line(int syslogSeverity, const std::string& appName, const std::string& sd,
                          const std::string& text);
  // Waits for count lines; fails the test if they do not come.
  std::vector<std::string> Expect(size_t count);

  TempStore m_store;
  inproc::ComScope m_com;
  CRsyslog m_rsyslog;
};
