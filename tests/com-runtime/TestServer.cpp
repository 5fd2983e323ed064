// A minimal in-process server, built twice: SERVER_NUMBER names its class, and
// SERVER_ALWAYS_KEPT makes its DllCanUnloadNow always answer S_FALSE.
#include <dlfcn.h>

#include <atomic>

#include <orvane/platform/windows.h>

#include "TestServerIds.h"

namespace {

std::atomic<int> g_objects{0};

void Report(const char* event) {
  auto hook = reinterpret_cast<TestServerEventHook>(dlsym(RTLD_DEFAULT, TEST_SERVER_EVENT_HOOK));
  if (hook != nullptr) hook(SERVER_NUMBER, event);
}

class CTestObject final : public ITestObject {
 public:
  CTestObject() { ++g_objects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ITestObject)) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *ppv = static_cast<ITestObject*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG remaining = --m_references;
    if (remaining == 0) {
      delete this;
      --g_objects;
    }
    return remaining;
  }
  int STDMETHODCALLTYPE ServerNumber() override { return SERVER_NUMBER; }

 private:
  std::atomic<ULONG> m_references{1};
};

class CTestFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG remaining = --m_references;
    if (remaining == 0) {
      delete this;
      Report("factory-destroyed");
    }
    return remaining;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    CTestObject* object = new CTestObject();
    const HRESULT result = object->QueryInterface(riid, ppv);
    object->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> m_references{1};
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Report("attach");
  if (reason == DLL_PROCESS_DETACH) Report("detach");
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  *ppv = nullptr;
  if (!IsEqualCLSID(rclsid, TestServerClass(SERVER_NUMBER))) return CLASS_E_CLASSNOTAVAILABLE;
  CTestFactory* factory = new CTestFactory();
  const HRESULT result = factory->QueryInterface(riid, ppv);
  factory->Release();
  return result;
}

STDAPI DllCanUnloadNow(void) {
#if SERVER_ALWAYS_KEPT
  return S_FALSE;
#else
  return g_objects == 0 ? S_OK : S_FALSE;
#endif
}
