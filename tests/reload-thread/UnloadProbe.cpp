// Runs a reload thread with back-to-back passes from load to unload.
#include <atomic>

#include "logregistry/ReloadThread.h"

namespace {

std::atomic<int> g_passes{0};
std::atomic<bool> g_inPass{false};
HANDLE g_neverSignalled = nullptr;
CReloadThread* g_thread = nullptr;

// A pass that lasts a few milliseconds, so that unload and exit find it under way.
HRESULT SlowPass(DWORD) {
  g_inPass.store(true);
  g_passes.fetch_add(1);
  WaitForSingleObject(g_neverSignalled, 5);
  g_inPass.store(false);
  return S_OK;
}

__attribute__((constructor)) void StartOnLoad() {
  g_neverSignalled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_thread = new CReloadThread(&SlowPass);
  g_thread->Start(0);
}

__attribute__((destructor)) void StopOnUnload() {
  delete g_thread;
  g_thread = nullptr;
  CloseHandle(g_neverSignalled);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ProbePasses() { return g_passes.load(); }
extern "C" __attribute__((visibility("default"))) int ProbeInPass() { return g_inPass.load(); }
