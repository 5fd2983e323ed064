// IUnknown for the service's objects: one interface each, a reference count, and a place
// in the module's object count.
#pragma once

#include <orvane/platform/windows.h>

#include "eventsvc/ServerModule.h"

namespace eventsvc {

template <typename Interface, const IID& InterfaceId>
class CComObject : public Interface {
 public:
  CComObject(const CComObject&) = delete;
  CComObject& operator=(const CComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, InterfaceId)) {
      *ppvObject = static_cast<Interface*>(this);
    } else {
      *ppvObject = QueryOtherInterface(riid);
    }
    if (*ppvObject == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
  }

  ULONG STDMETHODCALLTYPE Release() override {
    const LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

 protected:
  CComObject() { InterlockedIncrement(&g_objectCount); }
  virtual ~CComObject() { InterlockedDecrement(&g_objectCount); }

  // For an object that answers more than its one interface; null means no.
  virtual void* QueryOtherInterface(REFIID /*riid*/) { return nullptr; }

 private:
  LONG m_refCount = 1;  // the creator's
};

}  // namespace eventsvc
