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
#include "eventsvc/JournalMessage.h"
#include "eventsvc/Rfc3164Message.h"
#include "eventsvc/SyslogMessage.h"
#include "support/Settings.h"

namespace {

using eventsvc::CEventChannel;
using eventsvc::CEventWriter;
using eventsvc::CJournalMessage;
using eventsvc::CRfc3164Message;
using eventsvc::CServiceSettings;
using eventsvc::CSyslogMessage;
using eventsvc::EventContext;
using eventsvc::EventFields;
using eventsvc::EventFormat;

constexpr int64_t kEvents = 200000;
constexpr const char* kApplication = "Billing";
constexpr const char* kHeader = "[#Info     Billing(netio)]";

const EventFields kEvent = {0, kApplication, kModule, kText, kHeader};

template <typename Message>
void BM_EventMessage(benchmark::State& state) {
  EventContext context = {"benchhost", 4242, {}, 3600};
  GetSystemTimeAsFileTime(&context.time);
  for (auto _ : state) {
    const Message message(kEvent, context);
    benchmark::DoNotOptimize(message.Pieces().Bytes());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_EventMessageJournal(benchmark::State& state) {
  for (auto _ : state) {
    const CJournalMessage message(kEvent);
    benchmark::DoNotOptimize(message.Pieces().Bytes());
  }
  state.SetItemsProcessed(state.iterations());
}

// A bound datagram socket read by a thread of its own until the run ends.
class CDrainedSocket {
 public:
  CDrainedSocket()
      : m_path(ShmPath("event.sock")), m_fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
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

// The form is chosen by the settings' Format, for a socket path of the benchmark's own.
void BM_EventWrite(benchmark::State& state, const char* format) {
  CDrainedSocket drained;
  if (!drained.Bound()) state.SkipWithError("cannot bind the socket");
  settings::SetString("Software\\Vantrel\\Logging\\EventService", "Format", format);
  CEventChannel* channel = CEventChannel::Create();
  channel->Configure(CServiceSettings::Read());
  channel->SetSocketPath(drained.Path().c_str());
  CEventWriter* writer = CEventWriter::Create(channel);
  CAllocationsPerLine allocations;
  int64_t dropped = 0;
  for (auto _ : state) {
    if (writer->WriteEvent(0, kApplication, kModule, kText, kHeader, 0) != S_OK) ++dropped;
  }
  allocations.Report(state);
  state.counters["dropped"] =
      static_cast<double>(dropped) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  writer->Release();
}

}  // namespace

BENCHMARK_TEMPLATE(BM_EventMessage, CSyslogMessage)->Name("BM_EventMessage5424");
BENCHMARK_TEMPLATE(BM_EventMessage, CRfc3164Message)->Name("BM_EventMessage3164");
BENCHMARK(BM_EventMessageJournal);
BENCHMARK_CAPTURE(BM_EventWrite, 5424, "rfc5424")->Iterations(kEvents)->UseRealTime();
BENCHMARK_CAPTURE(BM_EventWrite, 3164, "rfc3164")->Iterations(kEvents)->UseRealTime();
BENCHMARK_CAPTURE(BM_EventWrite, journal, "journal")->Iterations(kEvents)->UseRealTime();

namespace {
std::string WriteRun(const char* form) {
  return std::string("BM_EventWrite/") + form + "/iterations:" + std::to_string(kEvents) +
         "/real_time";
}
const RatioRow kMessage3164("event message, RFC 3164 / RFC 5424 (time)", "BM_EventMessage3164",
                            "BM_EventMessage5424", RatioRow::kTime, "(for reference)");
const RatioRow kMessageJournal("event message, journal / RFC 5424 (time)", "BM_EventMessageJournal",
                               "BM_EventMessage5424", RatioRow::kTime, "(for reference)");
const RatioRow kAllocations5424("event, RFC 5424: heap allocations per WriteEvent",
                                WriteRun("5424"), "allocs_per_write", RatioRow::kCounter, "= 0");
const RatioRow kAllocations3164("event, RFC 3164: heap allocations per WriteEvent",
                                WriteRun("3164"), "allocs_per_write", RatioRow::kCounter, "= 0");
const RatioRow kAllocationsJournal("event, journal: heap allocations per WriteEvent",
                                   WriteRun("journal"), "allocs_per_write", RatioRow::kCounter,
                                   "= 0");
}  // namespace
