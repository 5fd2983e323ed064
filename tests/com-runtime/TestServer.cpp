// A minimal in-process server on the server kit, built twice: SERVER_NUMBER names its
// class, and SERVER_ALWAYS_KEPT locks it at attach, so that its DllCanUnloadNow always
// answers S_FALSE. Its factories hold it, so an unreleased factory keeps it loaded.
#include <dlfcn.h>

#include <orvane/platform/windows.h>

#include "TestServerIds.h"
#include "serverkit/InterfaceObject.h"
#include "serverkit/ObjectCreator.h"
#include "serverkit/ServerDefinition.h"
#include "serverkit/ServerModule.h"

namespace {

void Report(const char* event) {
  auto hook = reinterpret_cast<TestServerEventHook>(dlsym(RTLD_DEFAULT, TEST_SERVER_EVENT_HOOK));
  if (hook != nullptr) hook(SERVER_NUMBER, event);
}

class CTestObject final : public CInterfaceObject<ITestObject, IID_ITestObject> {
 public:
  explicit CTestObject(IUnknown* outer) : CInterfaceObject(outer) {}
  int STDMETHODCALLTYPE ServerNumber() override { return SERVER_NUMBER; }
};

constexpr CLSID kServerClass = TestServerClass(SERVER_NUMBER);
const ClassEntry kClasses[] = {
    {&kServerClass, CreateObject<CTestObject>, "Orvane test server", "Orvane.TestServer.1",
     "Orvane.TestServer"},
};

BOOL Attach(HINSTANCE) {
  Report("attach");
  if (SERVER_ALWAYS_KEPT) InterlockedIncrement(&g_lockCount);
  return TRUE;
}

void Detach(bool) { Report("detach"); }

}  // namespace

const ServerDefinition g_server = {kClasses, 1, true, &Attach, &Detach};
