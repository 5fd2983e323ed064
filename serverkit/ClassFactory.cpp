#include "serverkit/ClassFactory.h"

#include "serverkit/ServerDefinition.h"
#include "serverkit/ServerModule.h"
#include "serverkit/UnknownBase.h"

CClassFactory::CClassFactory(const ClassEntry* entry) : m_refCount(1), m_entry(entry) {
  if (g_server.factoriesHoldServer) InterlockedIncrement(&g_lockCount);
}

CClassFactory::~CClassFactory() {
  if (g_server.factoriesHoldServer) InterlockedDecrement(&g_lockCount);
}

HRESULT STDMETHODCALLTYPE CClassFactory::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    AddRef();
    *ppvObject = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *ppvObject = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CClassFactory::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

// Only the thread whose decrement reached zero deletes.
ULONG STDMETHODCALLTYPE CClassFactory::Release() {
  const LONG remaining = InterlockedDecrement(&m_refCount);
  if (remaining != 0) return static_cast<ULONG>(remaining);
  delete this;
  return 0;
}

// The creator's reference is traded for the caller's: QueryInterface adds one, Release
// drops the creator's, and destroys the object when QueryInterface found nothing.
HRESULT STDMETHODCALLTYPE CClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                                        void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  // An aggregated object's only usable interface at first is its own, nondelegating one.
  if (pUnkOuter != nullptr && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;

  CUnknownBase* object = nullptr;
  const HRESULT created = m_entry->creator(pUnkOuter, &object);
  if (FAILED(created)) return created;
  const HRESULT initialised = object->Init();
  if (FAILED(initialised)) {
    object->Release();
    return initialised;
  }
  const HRESULT found = object->QueryInterface(riid, ppvObject);
  object->Release();
  if (FAILED(found)) *ppvObject = nullptr;
  return found;
}

HRESULT STDMETHODCALLTYPE CClassFactory::LockServer(BOOL fLock) {
  if (fLock) {
    InterlockedIncrement(&g_lockCount);
  } else {
    InterlockedDecrement(&g_lockCount);
  }
  return S_OK;
}
