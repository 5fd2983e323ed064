// The factory DllGetClassObject hands out: creates objects of one class table entry. Not
// counted among the module's objects; LockServer is what holds the module.
#pragma once

#include <orvane/platform/windows.h>

#include "com/ClassTable.h"

class CClassFactory final : public IClassFactory {
 public:
  // Starts with the one reference its creator hands on.
  explicit CClassFactory(const ClassEntry* entry);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

  CClassFactory(const CClassFactory&) = delete;
  CClassFactory& operator=(const CClassFactory&) = delete;

 private:
  ~CClassFactory() = default;

  LONG m_refCount;
  const ClassEntry* const m_entry;
};
