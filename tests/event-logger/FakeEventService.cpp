#include "event-logger/FakeEventService.h"

#include <atomic>
#include <mutex>

#include <orvane/eventsvc.h>

namespace {

std::atomic<int> g_mode{kFakeWorks};
std::atomic<long> g_live{0};
std::atomic<long> g_faults{0};
std::mutex g_eventsLock;
std::vector<FakeEvent> g_events;

template <typename Interface>
class CFake : public Interface {
 public:
  CFake(const IID& iid) : m_iid(iid) { ++g_live; }
  virtual ~CFake() { --g_live; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, m_iid)) return E_NOINTERFACE;
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    const long refs = --m_refs;
    if (refs < 0) ++g_faults;
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
  }

 private:
  const IID m_iid;
  std::atomic<long> m_refs{1};
};

class CFakeWriter final : public CFake<IEventWriter> {
 public:
  CFakeWriter() : CFake<IEventWriter>(IID_IEventWriter) {}
  HRESULT STDMETHODCALLTYPE WriteEvent(int severity, const char* application, const char* module,
                                       const char* text, const char* header, DWORD reserved) override {
    std::lock_guard<std::mutex> lock(g_eventsLock);
    g_events.push_back({severity, application, module, text, header, reserved});
    return S_OK;
  }
};

class CFakeChannel final : public CFake<IEventChannel> {
 public:
  CFakeChannel() : CFake<IEventChannel>(IID_IEventChannel) {}
  HRESULT STDMETHODCALLTYPE SetSocketPath(const char*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCounts(ULONGLONG*, ULONGLONG*) override { return E_NOTIMPL; }
};

class CFakeService final : public CFake<IEventService> {
 public:
  CFakeService() : CFake<IEventService>(IID_IEventService) {}
  HRESULT STDMETHODCALLTYPE GetDroppedCount(ULONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetWriter(IUnknown** writer, IUnknown* channel) override {
    if (channel == nullptr) {
      ++g_faults;
    } else {
      channel->Release();  // taken over, as the real service does
    }
    *writer = nullptr;
    switch (g_mode.load()) {
      case kFakeGetWriterFails:
        return kFakeGetWriterFailure;
      case kFakeNoWriterInterface:
        *writer = static_cast<IEventChannel*>(new CFakeChannel());
        return S_OK;
      default:
        *writer = static_cast<IEventWriter*>(new CFakeWriter());
        return S_OK;
    }
  }
};

template <typename Object>
class CFakeFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *object = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    Object* made = new Object();
    const HRESULT hr = made->QueryInterface(riid, object);
    made->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

CFakeFactory<CFakeService> g_serviceFactory;
CFakeFactory<CFakeChannel> g_channelFactory;

}  // namespace

void FakeEventServiceSetMode(FakeMode mode) { g_mode = mode; }
long FakeEventServiceLiveObjects() { return g_live.load(); }
long FakeEventServiceFaults() { return g_faults.load(); }

std::vector<FakeEvent> FakeEventServiceTakeEvents() {
  std::lock_guard<std::mutex> lock(g_eventsLock);
  std::vector<FakeEvent> events;
  events.swap(g_events);
  return events;
}

// The library stays loaded: the test links it.
STDAPI DllCanUnloadNow(void) { return S_FALSE; }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  *ppv = nullptr;
  if (IsEqualCLSID(rclsid, CLSID_EventService)) return g_serviceFactory.QueryInterface(riid, ppv);
  if (IsEqualCLSID(rclsid, CLSID_EventChannel)) return g_channelFactory.QueryInterface(riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}
