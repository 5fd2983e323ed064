// The factory DllGetClassObject hands out: creates objects of one class entry. Not one of
// the server's objects; LockServer holds the server, and so does the factory itself when
// the server says so (ServerDefinition::factoriesHoldServer).
#pragma once

#include <orvane/platform/windows.h>

#include "serverkit/ClassEntry.h"

class CClassFactory final : public IClassFactory {
 public:
  // Starts with the one reference its creator hands on.
  explicit CClassFactory(const ClassEntry* entry);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                           void** ppvObject) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

  CClassFactory(const CClassFactory&) = delete;
  CClassFactory& operator=(const CClassFactory&) = delete;

 private:
  ~CClassFactory();

  LONG m_refCount;
  const ClassEntry* const m_entry;
};
