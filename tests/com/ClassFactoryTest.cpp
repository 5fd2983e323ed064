// DllGetClassObject, the class factory and the creator: every failure leaves the result
// null and no object behind.
#include <gtest/gtest.h>
#include <orvane/orvane.h>

#include "com/ComTestModule.h"
#include "serverkit/ClassFactory.h"
#include "serverkit/ServerModule.h"
#include "serverkit/UnknownBase.h"

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

namespace {

// {0BADC1A5-0000-4000-8000-000000000001}: a class nobody serves.
constexpr CLSID kOtherClass = {0x0BADC1A5, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
// An interface the logger object does not have.
constexpr IID kOtherInterface = {0x0BADC1A5, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};

void* const kGarbage = reinterpret_cast<void*>(0x5A5A5A5A);

struct GetClassObjectCase {
  const char* name;
  const CLSID* classId;
  const IID* interfaceId;
  HRESULT expected;
};

class DllGetClassObjectTest : public ::testing::TestWithParam<GetClassObjectCase> {};

TEST_P(DllGetClassObjectTest, AnswersAndLeavesNullOnFailure) {
  const GetClassObjectCase& c = GetParam();
  void* result = kGarbage;
  EXPECT_EQ(DllGetClassObject(*c.classId, *c.interfaceId, &result), c.expected);
  if (FAILED(c.expected)) {
    EXPECT_EQ(result, nullptr);
    return;
  }
  ASSERT_NE(result, nullptr);
  // The caller holds the factory's only reference.
  EXPECT_EQ(static_cast<IUnknown*>(result)->Release(), 0u);
}

// The interface is judged before the class.
INSTANTIATE_TEST_SUITE_P(
    Table, DllGetClassObjectTest,
    ::testing::Values(
        GetClassObjectCase{"OurClassFactory", &CLSID_OrvaneLogger, &IID_IClassFactory, S_OK},
        GetClassObjectCase{"OurClassUnknown", &CLSID_OrvaneLogger, &IID_IUnknown, S_OK},
        GetClassObjectCase{"OurClassOtherInterface", &CLSID_OrvaneLogger, &IID_IModuleLogger,
                           E_NOINTERFACE},
        GetClassObjectCase{"OtherClassFactory", &kOtherClass, &IID_IClassFactory,
                           CLASS_E_CLASSNOTAVAILABLE},
        GetClassObjectCase{"OtherClassUnknown", &kOtherClass, &IID_IUnknown,
                           CLASS_E_CLASSNOTAVAILABLE},
        GetClassObjectCase{"OtherClassOtherInterface", &kOtherClass, &kOtherInterface,
                           E_NOINTERFACE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DllGetClassObjectTest, NullResultPointerIsRefused) {
  EXPECT_EQ(DllGetClassObject(CLSID_OrvaneLogger, IID_IClassFactory, nullptr), E_POINTER);
}

TEST(ClassFactoryTest, QueryInterfaceGivesTheFactoryForItsTwoInterfacesOnly) {
  IClassFactory* factory = LoggerFactory();
  ASSERT_NE(factory, nullptr);
  for (const IID* iid : {&IID_IUnknown, &IID_IClassFactory}) {
    void* same = nullptr;
    ASSERT_EQ(factory->QueryInterface(*iid, &same), S_OK);
    EXPECT_EQ(same, static_cast<void*>(factory));
  }
  void* other = kGarbage;
  EXPECT_EQ(factory->QueryInterface(IID_IModuleLogger, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // One reference from DllGetClassObject and one from each successful QueryInterface.
  EXPECT_EQ(factory->AddRef(), 4u);
  for (ULONG remaining = 3; remaining > 0; --remaining) EXPECT_EQ(factory->Release(), remaining);
  EXPECT_EQ(factory->Release(), 0u);
}

// Counts the references the aggregated object takes on its controlling unknown.
class COuterUnknown : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
  LONG references = 1;
};

struct CreateCase {
  const char* name;
  bool aggregate;
  const IID* interfaceId;
  HRESULT expected;
};

class CreateInstanceTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateInstanceTest, CreatesOnlyWhatWasAskedForAndKeepsTheCountRight) {
  const CreateCase& c = GetParam();
  COuterUnknown outer;
  IClassFactory* factory = LoggerFactory();
  ASSERT_NE(factory, nullptr);
  const LONG objectsBefore = g_objectCount;

  void* result = kGarbage;
  EXPECT_EQ(factory->CreateInstance(c.aggregate ? &outer : nullptr, *c.interfaceId, &result),
            c.expected);
  factory->Release();
  if (FAILED(c.expected)) {
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(g_objectCount, objectsBefore);
    return;
  }
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(g_objectCount, objectsBefore + 1);
  auto* object = static_cast<IUnknown*>(result);
  // Exactly the caller's reference; when aggregated it is the object's own (nondelegating)
  // unknown, so the outer's count is never touched.
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(outer.references, 1);
  EXPECT_EQ(g_objectCount, objectsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreateInstanceTest,
    ::testing::Values(
        CreateCase{"LoggingInterface", false, &IID_IModuleLogger, S_OK},
        CreateCase{"Unknown", false, &IID_IUnknown, S_OK},
        CreateCase{"AggregatedUnknown", true, &IID_IUnknown, S_OK},
        CreateCase{"AggregatedLoggingInterface", true, &IID_IModuleLogger, CLASS_E_NOAGGREGATION},
        CreateCase{"AggregatedOtherInterface", true, &kOtherInterface, CLASS_E_NOAGGREGATION},
        CreateCase{"UnsupportedInterface", false, &kOtherInterface, E_NOINTERFACE},
        CreateCase{"FactoryInterface", false, &IID_IClassFactory, E_NOINTERFACE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CreateInstanceTest, NullResultPointerIsRefusedAndCreatesNothing) {
  IClassFactory* factory = LoggerFactory();
  ASSERT_NE(factory, nullptr);
  const LONG objectsBefore = g_objectCount;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IModuleLogger, nullptr), E_POINTER);
  EXPECT_EQ(g_objectCount, objectsBefore);
  factory->Release();
}

TEST(CreateInstanceTest, AggregatedObjectDelegatesItsLoggingInterfaceToTheOuter) {
  COuterUnknown outer;
  IClassFactory* factory = LoggerFactory();
  ASSERT_NE(factory, nullptr);
  void* inner = nullptr;
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &inner), S_OK);
  factory->Release();
  void* logger = nullptr;
  ASSERT_EQ(static_cast<IUnknown*>(inner)->QueryInterface(IID_IModuleLogger, &logger), S_OK);
  // The interface counts on the controlling unknown, as aggregation requires.
  EXPECT_EQ(outer.references, 2);
  static_cast<IModuleLogger*>(logger)->Release();
  EXPECT_EQ(outer.references, 1);
  EXPECT_EQ(static_cast<IUnknown*>(inner)->Release(), 0u);
}

// A factory over a class entry of the test's own shows the creator and Init failures.
struct ProbeOutcome {
  HRESULT initResult = S_OK;
  int destroyed = 0;
};
ProbeOutcome g_probe;
HRESULT g_creatorResult = S_OK;

class CProbeObject : public CUnknownBase {
 public:
  CProbeObject() : CUnknownBase(nullptr) {}
  ~CProbeObject() override { ++g_probe.destroyed; }
  HRESULT Init() override { return g_probe.initResult; }
};

HRESULT CreateProbe(IUnknown*, CUnknownBase** result) {
  if (FAILED(g_creatorResult)) {
    *result = nullptr;
    return g_creatorResult;
  }
  *result = new CProbeObject();
  return S_OK;
}

const ClassEntry kProbeEntry = {&kOtherClass, CreateProbe, "Probe", "Probe.1", "Probe"};

struct ProbeCase {
  const char* name;
  HRESULT creatorResult;
  HRESULT initResult;
  const IID* interfaceId;
  HRESULT expected;
  int destroyed;
};

class FactoryFailureTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(FactoryFailureTest, ReportsTheFailureAndLeavesNoObject) {
  const ProbeCase& c = GetParam();
  g_probe = ProbeOutcome{c.initResult, 0};
  g_creatorResult = c.creatorResult;
  const LONG objectsBefore = g_objectCount;
  IClassFactory* factory = new CClassFactory(&kProbeEntry);

  void* result = kGarbage;
  EXPECT_EQ(factory->CreateInstance(nullptr, *c.interfaceId, &result), c.expected);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(g_probe.destroyed, c.destroyed);
  EXPECT_EQ(g_objectCount, objectsBefore);
  EXPECT_EQ(factory->Release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FactoryFailureTest,
    ::testing::Values(
        ProbeCase{"CreatorOutOfMemory", E_OUTOFMEMORY, S_OK, &IID_IUnknown, E_OUTOFMEMORY, 0},
        ProbeCase{"InitFails", S_OK, E_FAIL, &IID_IUnknown, E_FAIL, 1},
        ProbeCase{"InitFailsBeforeInterfaceIsChecked", S_OK, E_ACCESSDENIED, &kOtherInterface,
                  E_ACCESSDENIED, 1},
        ProbeCase{"InterfaceMissing", S_OK, S_OK, &kOtherInterface, E_NOINTERFACE, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FactoryLockTest, LockServerMovesTheLockCountBothWays) {
  IClassFactory* factory = LoggerFactory();
  ASSERT_NE(factory, nullptr);
  const LONG locksBefore = g_lockCount;
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(g_lockCount, locksBefore + 1);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(g_lockCount, locksBefore - 1);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(g_lockCount, locksBefore);
  factory->Release();
}

}  // namespace
