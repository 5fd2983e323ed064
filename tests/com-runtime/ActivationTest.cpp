// CoGetClassObject, CoCreateInstance and CoFreeUnusedLibraries with the test servers,
// registered in a private store.
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <orvane/platform/windows.h>

#include "TestServerIds.h"
#include "support/InprocServer.h"
#include "support/Settings.h"
#include "support/TempStore.h"

namespace {

// "<server> <event>" -> how often. Never destroyed: a server still loaded at exit reports
// its detach after this program's own destructors have run.
struct EventLog {
  std::mutex lock;
  std::map<std::string, int> counts;
};
EventLog& Events() {
  static EventLog* const events = new EventLog;
  return *events;
}

int EventCount(int server, const char* event) {
  std::lock_guard<std::mutex> guard(Events().lock);
  return Events().counts[std::to_string(server) + " " + event];
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ComRuntimeTestServerEvent(
    int server, const char* event) {
  std::lock_guard<std::mutex> guard(Events().lock);
  ++Events().counts[std::to_string(server) + " " + event];
}

namespace {

// {C0DE0000-0000-4000-8000-000000000063}: no server serves it.
const CLSID kUnservedClass = TestServerClass(0x63);
const CLSID kUnloadableClass = TestServerClass(kUnloadableServer);
const CLSID kKeptClass = TestServerClass(kKeptServer);
// An interface the test objects lack.
constexpr IID kOtherInterface = {0xC0DE0002, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0}};

void* const kGarbage = reinterpret_cast<void*>(0x5A5A5A5A);

// path null: the key without its default value.
void RegisterClass(REFCLSID classId, const char* path) {
  const std::string key = settings::ClassKey(classId) + "\\InprocServer32";
  if (path != nullptr)
    ASSERT_NO_THROW(settings::SetString(key, nullptr, path, HKEY_CLASSES_ROOT));
  else
    ASSERT_NO_THROW(settings::CreateKey(key, HKEY_CLASSES_ROOT));
}

class ActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    RegisterClass(kUnloadableClass, UNLOADABLE_SERVER);
    RegisterClass(kKeptClass, KEPT_SERVER);
  }
  void TearDown() override {
    CoFreeUnusedLibraries();
    CoUninitialize();
  }

  ITestObject* Create(REFCLSID classId) {
    void* object = kGarbage;
    EXPECT_EQ(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_ITestObject, &object),
              S_OK);
    return static_cast<ITestObject*>(object);
  }

  TempStore m_store;
};

TEST_F(ActivationTest, CreatesObjectsOfTheRegisteredServerAndReleasesTheFactory) {
  ITestObject* object = Create(kUnloadableClass);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->ServerNumber(), kUnloadableServer);
  EXPECT_EQ(inproc::CanUnloadNow(UNLOADABLE_SERVER), S_FALSE);
  object->Release();
  // The server's factories hold it: only a released factory lets it go.
  EXPECT_EQ(inproc::CanUnloadNow(UNLOADABLE_SERVER), S_OK);

  ITestObject* kept = Create(kKeptClass);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->ServerNumber(), kKeptServer);
  kept->Release();
}

TEST_F(ActivationTest, GetClassObjectHandsOutTheServersFactory) {
  void* factory = kGarbage;
  ASSERT_EQ(CoGetClassObject(kUnloadableClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             &factory),
            S_OK);
  void* object = nullptr;
  ASSERT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_ITestObject, &object),
            S_OK);
  EXPECT_EQ(static_cast<ITestObject*>(object)->ServerNumber(), kUnloadableServer);
  static_cast<IUnknown*>(object)->Release();
  static_cast<IUnknown*>(factory)->Release();
  // The server's own answers pass through: a class it does not serve, a missing interface.
  RegisterClass(kUnservedClass, UNLOADABLE_SERVER);
  EXPECT_EQ(
      CoGetClassObject(kUnservedClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &factory),
      CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  object = kGarbage;
  EXPECT_EQ(
      CoCreateInstance(kUnloadableClass, nullptr, CLSCTX_INPROC_SERVER, kOtherInterface, &object),
      E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

struct FailureCase {
  const char* name;
  bool registered;
  const char* path;  // null: key without a default value
  DWORD context;
  HRESULT expected;
};

class ActivationFailureTest : public ActivationTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ActivationFailureTest, BothEntryPointsFailAlikeWithANullResult) {
  const FailureCase& c = GetParam();
  std::string path = c.path != nullptr ? c.path : "";
  if (path == "<text file>") {
    path = m_store.File("not-a-library.so");
    std::ofstream(path) << "plain text\n";
  }
  if (c.registered) RegisterClass(kUnservedClass, c.path != nullptr ? path.c_str() : nullptr);

  void* object = kGarbage;
  EXPECT_EQ(CoCreateInstance(kUnservedClass, nullptr, c.context, IID_IUnknown, &object),
            c.expected);
  EXPECT_EQ(object, nullptr);
  void* factory = kGarbage;
  EXPECT_EQ(CoGetClassObject(kUnservedClass, c.context, nullptr, IID_IClassFactory, &factory),
            c.expected);
  EXPECT_EQ(factory, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ActivationFailureTest,
    ::testing::Values(
        FailureCase{"UnknownClass", false, nullptr, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        FailureCase{"KeyWithoutValue", true, nullptr, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        FailureCase{"EmptyPath", true, "", CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        FailureCase{"OtherContextOnly", true, UNLOADABLE_SERVER, 0x4, REGDB_E_CLASSNOTREG},
        FailureCase{"MissingLibrary", true, "/nonexistent/libnothing.so", CLSCTX_INPROC_SERVER,
                    CO_E_DLLNOTFOUND},
        FailureCase{"NotALibrary", true, "<text file>", CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
        FailureCase{"LibraryWithoutExport", true, NOEXPORT_LIBRARY, CLSCTX_INPROC_SERVER,
                    CO_E_ERRORINDLL},
        FailureCase{"ExportOnlyInADependency", true, DEPENDENT_LIBRARY, CLSCTX_INPROC_SERVER,
                    CO_E_ERRORINDLL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActivationTest, NullResultPointerIsRefused) {
  EXPECT_EQ(
      CoCreateInstance(kUnloadableClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr),
      E_POINTER);
  EXPECT_EQ(
      CoGetClassObject(kUnloadableClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr),
      E_POINTER);
}

TEST_F(ActivationTest, ThreadThatDidNotInitialiseIsRefused) {
  std::thread([] {
    void* object = kGarbage;
    EXPECT_EQ(
        CoCreateInstance(kUnloadableClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
        CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
    // Uninitialised again.
    EXPECT_EQ(CoGetClassObject(kUnloadableClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               &object),
              CO_E_NOTINITIALIZED);
  }).join();
}

TEST_F(ActivationTest, ServerIsLoadedOncePerProcessWhateverPathNamesIt) {
  CoFreeUnusedLibraries();
  ASSERT_FALSE(inproc::IsLoaded(UNLOADABLE_SERVER));
  const std::string alias = m_store.File("alias.so");
  ASSERT_EQ(symlink(UNLOADABLE_SERVER, alias.c_str()), 0);
  RegisterClass(kUnservedClass, alias.c_str());  // the server refuses the class, but loads
  const int attachesBefore = EventCount(kUnloadableServer, "attach");

  ITestObject* first = Create(kUnloadableClass);
  ITestObject* second = Create(kUnloadableClass);
  void* refused = nullptr;
  EXPECT_EQ(
      CoGetClassObject(kUnservedClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &refused),
      CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(EventCount(kUnloadableServer, "attach"), attachesBefore + 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->Release();
  second->Release();
  // One reference for the server, whichever path loaded it: one unload is enough.
  CoFreeUnusedLibraries();
  EXPECT_FALSE(inproc::IsLoaded(UNLOADABLE_SERVER));
}

TEST_F(ActivationTest, FreeUnusedLibrariesUnloadsOnlyServersThatAgree) {
  ITestObject* unloadable = Create(kUnloadableClass);
  ITestObject* kept = Create(kKeptClass);
  ASSERT_NE(unloadable, nullptr);
  ASSERT_NE(kept, nullptr);
  const int detachesBefore = EventCount(kUnloadableServer, "detach");

  CoFreeUnusedLibraries();  // a live object holds its server
  EXPECT_TRUE(inproc::IsLoaded(UNLOADABLE_SERVER));
  EXPECT_EQ(unloadable->ServerNumber(), kUnloadableServer);

  unloadable->Release();
  kept->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(inproc::IsLoaded(UNLOADABLE_SERVER));
  EXPECT_EQ(EventCount(kUnloadableServer, "detach"), detachesBefore + 1);
  EXPECT_TRUE(inproc::IsLoaded(KEPT_SERVER));

  // Activation after an unload loads the server afresh.
  const int attachesBefore = EventCount(kUnloadableServer, "attach");
  ITestObject* again = Create(kUnloadableClass);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ServerNumber(), kUnloadableServer);
  EXPECT_EQ(EventCount(kUnloadableServer, "attach"), attachesBefore + 1);
  again->Release();
}

// Activations race unloads: the server must never be unloaded under a creation in
// progress. A creation that fails (missing interface) runs entirely inside the server, so
// it is exactly the window an unload must not hit.
TEST_F(ActivationTest, UnloadsNeverHitActivationsInProgress) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 300;
  std::atomic<bool> done{false};
  std::vector<int> unexpected(kThreads, 0);
  std::thread unloader([&done] {
    while (!done.load()) CoFreeUnusedLibraries();
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&unexpected, t] {
      if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) ++unexpected[t];
      for (int round = 0; round < kRounds; ++round) {
        void* object = nullptr;
        if (CoCreateInstance(kUnloadableClass, nullptr, CLSCTX_INPROC_SERVER, kOtherInterface,
                             &object) != E_NOINTERFACE)
          ++unexpected[t];
        // The kept server is never unloaded, so its objects may outlive the race.
        if (CoCreateInstance(kKeptClass, nullptr, CLSCTX_INPROC_SERVER, IID_ITestObject, &object) !=
                S_OK ||
            static_cast<ITestObject*>(object)->ServerNumber() != kKeptServer)
          ++unexpected[t];
        if (object != nullptr) static_cast<IUnknown*>(object)->Release();
      }
      CoUninitialize();
    });
  }
  for (std::thread& thread : threads) thread.join();
  done = true;
  unloader.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(unexpected[t], 0) << "thread " << t;
  CoFreeUnusedLibraries();
  EXPECT_FALSE(inproc::IsLoaded(UNLOADABLE_SERVER));
  EXPECT_EQ(EventCount(kUnloadableServer, "attach"), EventCount(kUnloadableServer, "detach"));
}

}  // namespace
