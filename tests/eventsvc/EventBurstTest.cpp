// 100,000 events from 8 threads at once: nothing blocks, nothing crashes, and every event is
// either sent or counted as dropped, whether the log is missing or dies half-way.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "eventsvc/ServiceFixture.h"
#include "support/Settings.h"

namespace {

constexpr int kThreads = 8;
constexpr int kEventsPerThread = 12500;
constexpr ULONGLONG kEvents = static_cast<ULONGLONG>(kThreads) * kEventsPerThread;

class EventBurst : public ServiceFixture {
 protected:
  // Writes the burst; onHalfWay runs once, on one writing thread, when half the events are
  // written.
  template <typename Action>
  void Burst(IEventWriter* writer, Action onHalfWay) {
    std::atomic<ULONGLONG> written{0};
    std::atomic<bool> halfWayDone{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        inproc::ComScope com;  // not needed by the writer; callers may or may not have it
        const std::string module = "thread" + std::to_string(t);
        for (int i = 0; i < kEventsPerThread; ++i) {
          const HRESULT hr =
              writer->WriteEvent(i % 4, "Burst", module.c_str(), "burst event", "[h]", 0);
          EXPECT_TRUE(hr == S_OK || hr == EVENTSVC_E_DROPPED);
          if (written.fetch_add(1) + 1 == kEvents / 2 && !halfWayDone.exchange(true)) onHalfWay();
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
};

TEST_F(EventBurst, MissingSocketDropsAndCountsEverything) {
  settings::SetString(kServiceSettingsKey, "SocketPath", m_rsyslog.Directory() + "/absent.sock");
  Ref<IEventChannel> channel;
  const Ref<IEventWriter> writer = MakeWriter(&channel);
  ASSERT_NE(writer.Get(), nullptr);
  Burst(writer.Get(), [] {});
  ULONGLONG sent = 1, dropped = 0;
  ASSERT_EQ(channel->GetCounts(&sent, &dropped), S_OK);
  EXPECT_EQ(sent, 0u);
  EXPECT_EQ(dropped, kEvents);
}

TEST_F(EventBurst, DaemonKilledHalfWayLosesOnlyCountedEvents) {
  Ref<IEventChannel> channel;
  const Ref<IEventWriter> writer = MakeWriter(&channel);
  ASSERT_NE(writer.Get(), nullptr);
  Burst(writer.Get(), [this] { m_rsyslog.Kill(); });
  ULONGLONG sent = 0, dropped = 0;
  ASSERT_EQ(channel->GetCounts(&sent, &dropped), S_OK);
  EXPECT_EQ(sent + dropped, kEvents);
  EXPECT_GT(dropped, 0u);  // everything after the kill, at least
  // What the daemon wrote before it died was sent; it may have died with more unread.
  const size_t received = m_rsyslog.Lines().size();
  EXPECT_LE(received, sent);
}

// A log that is alive but never reads: its socket's queue fills, and from then on every
// event is dropped at once instead of blocking the writing thread.
TEST_F(EventBurst, FullSocketDropsInsteadOfBlocking) {
  const std::string path = m_rsyslog.Directory() + "/full.sock";
  const int reader = socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(reader, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(reader, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  settings::SetString(kServiceSettingsKey, "SocketPath", path);
  Ref<IEventChannel> channel;
  const Ref<IEventWriter> writer = MakeWriter(&channel);
  ASSERT_NE(writer.Get(), nullptr);
  Burst(writer.Get(), [] {});
  ULONGLONG sent = 0, dropped = 0;
  ASSERT_EQ(channel->GetCounts(&sent, &dropped), S_OK);
  EXPECT_EQ(sent + dropped, kEvents);
  EXPECT_GT(sent, 0u) << "the queue took events until it was full";
  EXPECT_GT(dropped, 0u) << "a queue this small cannot hold them all";
  close(reader);
  unlink(path.c_str());
}

}  // namespace
