#include "eventsvc/ClassFactory.h"

#include "eventsvc/ServerModule.h"

namespace eventsvc {

HRESULT CClassFactory::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *ppvObject = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppvObject = nullptr;
  return E_NOINTERFACE;
}

// A static object is never deleted; the counts only tell the module that it is in use.
ULONG CClassFactory::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&g_lockCount)); }

ULONG CClassFactory::Release() { return static_cast<ULONG>(InterlockedDecrement(&g_lockCount)); }

HRESULT CClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  IUnknown* object = m_creator();
  if (object == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(riid, ppvObject);
  object->Release();  // the creator's reference; the object lives on only if the query succeeded
  return hr;
}

HRESULT CClassFactory::LockServer(BOOL fLock) {
  if (fLock) {
    InterlockedIncrement(&g_lockCount);
  } else {
    InterlockedDecrement(&g_lockCount);
  }
  return S_OK;
}

}  // namespace eventsvc
