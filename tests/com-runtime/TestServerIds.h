// What the runtime tests' little servers serve, and how they report to the test program.
#pragma once

#include <orvane/platform/unknwn.h>

// Each test server serves one class: {C0DE0000-0000-4000-8000-0000000000NN}.
constexpr CLSID TestServerClass(uint8_t n) {
  return CLSID{0xC0DE0000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, n}};
}
constexpr uint8_t kUnloadableServer = 1;  // answers DllCanUnloadNow honestly
constexpr uint8_t kKeptServer = 2;        // always answers S_FALSE

// The objects' one interface besides IUnknown: says which server made it.
// {C0DE0001-0000-4000-8000-000000000000}
constexpr IID IID_ITestObject = {0xC0DE0001, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0}};
struct ITestObject : IUnknown {
  virtual int STDMETHODCALLTYPE ServerNumber() = 0;
};

// The test program exports this; a server calls it, when present, for "attach" and
// "detach".
extern "C" typedef void (*TestServerEventHook)(int server, const char* event);
#define TEST_SERVER_EVENT_HOOK "ComRuntimeTestServerEvent"
