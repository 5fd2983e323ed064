#include "event-logger/FakeEventService.h"

#include <atomic>
#include <mutex>

#include <orvane/eventsvc.h>

#include "serverkit/InterfaceObject.h"
#include "serverkit/ObjectCreator.h"
#include "serverkit/ServerDefinition.h"
#include "serverkit/ServerModule.h"

namespace {

std::atomic<int> g_mode{kFakeWorks};
std::atomic<long> g_faults{0};
std::mutex g_eventsLock;
std::vector<FakeEvent> g_events;

class CFakeWriter final : public CInterfaceObject<IEventWriter, IID_IEventWriter> {
 public:
  explicit CFakeWriter(IUnknown* outer) : CInterfaceObject(outer) {}
  HRESULT STDMETHODCALLTYPE WriteEvent(int severity, const char* application, const char* module,
                                       const char* text, const char* header,
                                       DWORD reserved) override {
    std::lock_guard<std::mutex> lock(g_eventsLock);
    g_events.push_back({severity, application, module, text, header, reserved});
    return S_OK;
  }
};

class CFakeChannel final : public CInterfaceObject<IEventChannel, IID_IEventChannel> {
 public:
  explicit CFakeChannel(IUnknown* outer) : CInterfaceObject(outer) {}
  HRESULT STDMETHODCALLTYPE SetSocketPath(const char*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCounts(ULONGLONG*, ULONGLONG*) override { return E_NOTIMPL; }
};

class CFakeService final : public CInterfaceObject<IEventService, IID_IEventService> {
 public:
  explicit CFakeService(IUnknown* outer) : CInterfaceObject(outer) {}
  HRESULT STDMETHODCALLTYPE GetDroppedCount(ULONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetWriter(IUnknown** writer, IUnknown* channel) override {
    if (channel == nullptr) {
      ++g_faults;
    } else {
      channel->Release();  // taken over, as the real service does
    }
    *writer = nullptr;
    switch (g_mode.load()) {
      case kFakeGetWriterFails: return kFakeGetWriterFailure;
      case kFakeNoWriterInterface:
        *writer = static_cast<IEventChannel*>(new CFakeChannel(nullptr));
        return S_OK;
      default: *writer = static_cast<IEventWriter*>(new CFakeWriter(nullptr)); return S_OK;
    }
  }
};

const ClassEntry kClasses[] = {
    {&CLSID_EventService, CreateObject<CFakeService>, "Fake EventService", "Fake EventService.1",
     "Fake EventService"},
    {&CLSID_EventChannel, CreateObject<CFakeChannel>, "Fake EventChannel", "Fake EventChannel.1",
     "Fake EventChannel"},
};

// The library stays loaded: the test links it.
BOOL LockForGood(HINSTANCE) {
  InterlockedIncrement(&g_lockCount);
  return TRUE;
}

}  // namespace

const ServerDefinition g_server = {kClasses, 2, false, &LockForGood, nullptr};

void FakeEventServiceSetMode(FakeMode mode) { g_mode = mode; }
long FakeEventServiceLiveObjects() { return InterlockedCompareExchange(&g_objectCount, 0, 0); }
long FakeEventServiceFaults() { return g_faults.load(); }

std::vector<FakeEvent> FakeEventServiceTakeEvents() {
  std::lock_guard<std::mutex> lock(g_eventsLock);
  std::vector<FakeEvent> events;
  events.swap(g_events);
  return events;
}
