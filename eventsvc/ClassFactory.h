// The class factory of one creatable class. Factories are static objects; a reference to
// one holds the module loaded, as a LockServer lock does.
#pragma once

#include <orvane/platform/windows.h>

namespace eventsvc {

// Creates an object holding one reference (the caller's), or returns null when out of memory.
typedef IUnknown* (*ObjectCreator)();

class CClassFactory final : public IClassFactory {
 public:
  explicit constexpr CClassFactory(ObjectCreator creator) : m_creator(creator) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                           void** ppvObject) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

 private:
  ObjectCreator m_creator;
};

}  // namespace eventsvc
