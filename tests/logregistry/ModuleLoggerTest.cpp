// The logger object as a COM object: identity, aggregation, counts, the unregistered state.
#include <climits>

#include "RegistryFixture.h"
#include "logger/ModuleLogger.h"
#include "serverkit/ServerModule.h"

namespace {

// An outer object that aggregates a logger object and counts its own references.
class Outer : public IUnknown {
 public:
  // m_count is already 1 here, set by its initialiser, so the inner object may use the outer's
  // AddRef and Release. The cast selects the inner object's own IUnknown, the one whose Release
  // ends it; the logger interface counts on the outer.
  Outer() {
    m_inner = new CModuleLogger(this);
    m_innerUnknown = static_cast<CUnknownBase*>(m_inner);
  }
  ~Outer() { m_innerUnknown->Release(); }
  // IUnknown is answered here, so that the inner interfaces lead back to the outer's identity; the
  // rest goes to the inner object, which counts the reference it hands out on this object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    return m_innerUnknown->QueryInterface(riid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_count; }
  // Zero deletes nothing, as the test keeps the outer on the stack.
  ULONG STDMETHODCALLTYPE Release() override { return --m_count; }
  ULONG m_count = 1;
  CModuleLogger* m_inner;
  IUnknown* m_innerUnknown;
};

class ModuleLoggerTest : public RegistryTest {};

TEST_F(ModuleLoggerTest, NewObjectIsUnregisteredAndSilent) {
  CModuleLogger* object = new CModuleLogger(nullptr);
  IModuleLogger* logger = object->Interface();
  EXPECT_FALSE(logger->IsRegistered());
  for (int level : {INT_MIN, -1, 0, 1, 35, 45, 46, INT_MAX})
    EXPECT_TRUE(logger->IsSuppressed(level)) << level;
  OutputCapture out(STDOUT_FILENO);
  for (int level : {INT_MIN, 0, 1, 45, INT_MAX}) logger->Log(level, "nothing");
  EXPECT_EQ(out.Text(), "");
  logger->Release();
}

TEST_F(ModuleLoggerTest, IdentityIsTheSameThroughEveryInterface) {
  CModuleLogger* object = new CModuleLogger(nullptr);
  IModuleLogger* logger = object->Interface();
  IUnknown* viaLogger = nullptr;
  IUnknown* viaUnknown = nullptr;
  // A non-null start value proves that the failed query clears the pointer.
  void* other = reinterpret_cast<void*>(1);
  ASSERT_EQ(logger->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaLogger)), S_OK);
  ASSERT_EQ(viaLogger->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaUnknown)), S_OK);
  EXPECT_EQ(viaLogger, viaUnknown);
  EXPECT_EQ(logger->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // Creation and two successful queries make three references, and the refused one adds none, so
  // the releases return 2, 1 and 0.
  EXPECT_EQ(viaUnknown->Release(), 2u);
  EXPECT_EQ(viaLogger->Release(), 1u);
  EXPECT_EQ(logger->Release(), 0u);
}

TEST_F(ModuleLoggerTest, AggregatedObjectCountsOnTheOuterObject) {
  const LONG objectsBefore = g_objectCount;
  {
    Outer outer;
    EXPECT_EQ(g_objectCount, objectsBefore + 1);
    IModuleLogger* logger = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IModuleLogger, reinterpret_cast<void**>(&logger)), S_OK);
    EXPECT_EQ(outer.m_count, 2u) << "QueryInterface for the inner interface AddRefs the outer";
    logger->AddRef();
    EXPECT_EQ(outer.m_count, 3u);
    logger->Release();
    logger->Release();
    EXPECT_EQ(outer.m_count, 1u);
    IUnknown* back = nullptr;
    // logger holds no reference by now, but the inner object lives until the outer's destructor,
    // so the pointer may still be used.
    ASSERT_EQ(logger->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, static_cast<IUnknown*>(&outer)) << "the controlling unknown answers";
    back->Release();
  }
  EXPECT_EQ(g_objectCount, objectsBefore) << "the inner object died with the outer";
}

TEST_F(ModuleLoggerTest, ObjectCountFollowsLiveObjects) {
  const LONG before = g_objectCount;
  CModuleLogger* a = new CModuleLogger(nullptr);
  CModuleLogger* b = new CModuleLogger(nullptr);
  EXPECT_EQ(g_objectCount, before + 2);
  a->AddRef();
  a->Release();
  // The count follows objects, not references: AddRef and Release on a leave it at two more than
  // before.
  EXPECT_EQ(g_objectCount, before + 2);
  a->Release();
  b->Release();
  EXPECT_EQ(g_objectCount, before);
}

}  // namespace
