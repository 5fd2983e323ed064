// CoInitializeEx and CoUninitialize: counts per thread, one concurrency model per thread.
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <orvane/platform/com.h>

namespace {

enum Call { kMultiThreaded, kApartment, kInitialize, kUninitialize };

struct Step {
  Call call;
  HRESULT expected;  // unused for kUninitialize
};

HRESULT Run(Call call) {
  switch (call) {
    case kMultiThreaded: return CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    case kApartment:
      return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    case kInitialize: return CoInitialize(nullptr);
    case kUninitialize: CoUninitialize(); return S_OK;
  }
  return E_UNEXPECTED;
}

// Each sequence runs on a fresh thread, so it starts uninitialised.
void RunOnFreshThread(const std::vector<Step>& steps) {
  std::thread([&steps] {
    for (size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(Run(steps[i].call), steps[i].expected) << "step " << i;
  }).join();
}

TEST(ThreadInitTest, CountsNestedCallsAndRefusesAnotherModel) {
  RunOnFreshThread({{kMultiThreaded, S_OK},
                    {kMultiThreaded, S_FALSE},
                    {kApartment, RPC_E_CHANGED_MODE},  // takes no count
                    {kInitialize, RPC_E_CHANGED_MODE},
                    {kUninitialize, S_OK},
                    {kMultiThreaded, S_FALSE},  // still one left
                    {kUninitialize, S_OK},
                    {kUninitialize, S_OK},
                    {kApartment, S_OK},  // a new model once the count is back to zero
                    {kInitialize, S_FALSE},
                    {kMultiThreaded, RPC_E_CHANGED_MODE}});
}

TEST(ThreadInitTest, UnbalancedUninitializeIsHarmless) {
  RunOnFreshThread({{kUninitialize, S_OK},
                    {kUninitialize, S_OK},
                    {kMultiThreaded, S_OK},
                    {kMultiThreaded, S_FALSE}});
}

TEST(ThreadInitTest, RefusesReservedPointerAndUnknownFlags) {
  std::thread([] {
    int reserved = 0;
    EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
    EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
    // Neither counted: the first real call is still the first.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_SPEED_OVER_MEMORY), S_OK);
    CoUninitialize();
  }).join();
}

TEST(ThreadInitTest, ThreadsAreInitialisedIndependently) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  RunOnFreshThread({{kMultiThreaded, S_OK}, {kUninitialize, S_OK}});
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  CoUninitialize();
  CoUninitialize();
}

}  // namespace
