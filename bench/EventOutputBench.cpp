// The event service: the message built from the event logger's arguments (no system call),
// and WriteEvent whole into a datagram socket that a thread drains. The write's time is
// mostly the system call, and depends on how many sends find the queue full (dropped).
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "BenchSupport.h"
#include "RatioTable.h"
#include "eventsvc/EventChannel.h"
#include "eventsvc/EventWriter.h"
#include "eventsvc/SyslogMessage.h"

namespace {

using eventsvc::CEventChannel;
using eventsvc::CEventWriter;
using eventsvc::CSyslogMessage;
using eventsvc::EventFields;

constexpr int64_t kEvents = 200000;
constexpr const char* kApplication = "Billing";
constexpr const char* kHeader = "[#Info     Billing(netio)]";

const EventFields kEvent = {0, kApplication, kModule, kText, kHeader};

void BM_EventMessage5424(benchmark::State& state) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  for (auto _ : state) {
    const CSyslogMessage message(kEvent, "benchhost", 4242, now);
    benchmark::DoNotOptimize(message.HeadLength());
  }
  state.SetItemsProcessed(state.iterations());
}

// A bound datagram socket read by a thread of its own until the run ends.
class CDrainedSocket {
 public:
  CDrainedSocket() : m_path(ShmPath("event.sock")), m_fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
    unlink(m_path.c_str());
    m_bound = bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int size = 4 << 20;
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    m_reader = std::thread([this] { Drain(); });
  }
  ~CDrainedSocket() {
    m_stop.store(true);
    m_reader.join();
    close(m_fd);
    unlink(m_path.c_str());
  }
  bool Bound() const { return m_bound; }
  const std::string& Path() const { return m_path; }

 private:
  void Drain() {
    static char buffer[1 << 16];
    pollfd ready{m_fd, POLLIN, 0};
    while (!m_stop.load()) {
      if (poll(&ready, 1, 50) == 1) recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
    }
  }

  std::string m_path;
  int m_fd;
  bool m_bound = false;
  std::atomic<bool> m_stop{false};
  std::thread m_reader;
};

void BM_EventWrite5424(benchmark::State& state) {
  CDrainedSocket drained;
  if (!drained.Bound()) state.SkipWithError("cannot bind the socket");
  CEventChannel* channel = CEventChannel::Create();
  channel->Configure(drained.Path().c_str());
  CEventWriter* writer = CEventWriter::Create(channel);
  CAllocationsPerLine allocations;
  int64_t dropped = 0;
  for (auto _ : state) {
    if (writer->WriteEvent(0, kApplication, kModule, kText, kHeader, 0) != S_OK) ++dropped;
  }
  allocations.Report(state);
  state.counters["dropped"] = static_cast<double>(dropped) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  writer->Release();
}

}  // namespace

BENCHMARK(BM_EventMessage5424);
BENCHMARK(BM_EventWrite5424)->Iterations(kEvents)->UseRealTime();

namespace {
const std::string kWriteRun = "/iterations:" + std::to_string(kEvents) + "/real_time";
const RatioRow kEventAllocations("event, RFC 5424: heap allocations per WriteEvent",
                                 "BM_EventWrite5424" + kWriteRun, "allocs_per_write",
                                 RatioRow::kCounter, "= 0");
}  // namespace
