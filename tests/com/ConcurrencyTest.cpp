// The factory and the counts under many threads: every object is counted and destroyed
// exactly once, and the factory dies with its last reference.
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <orvane/orvane.h>

#include "com/ComTestModule.h"
#include "serverkit/ServerModule.h"

STDAPI DllCanUnloadNow(void);

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 500;

TEST(ComConcurrencyTest, SharedFactoryCreatesAndCountsFromManyThreads) {
  IClassFactory* factory = LoggerFactory();
  ASSERT_NE(factory, nullptr);
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([factory, &failures, t] {
      for (int round = 0; round < kRounds; ++round) {
        factory->AddRef();
        factory->LockServer(TRUE);
        void* object = nullptr;
        if (factory->CreateInstance(nullptr, IID_IModuleLogger, &object) != S_OK) ++failures[t];
        factory->LockServer(FALSE);
        if (object != nullptr) static_cast<IUnknown*>(object)->Release();
        factory->Release();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  EXPECT_EQ(g_objectCount, 0);
  EXPECT_EQ(g_lockCount, 0);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(factory->Release(), 0u);
}

}  // namespace
