// An interface whose IUnknown operations go to the controlling unknown, as aggregation
// requires; the interface's own operations are left to the object.
#pragma once

#include <orvane/platform/windows.h>

template <typename Interface>
class CDelegatingUnknown : public Interface {
 public:
  explicit CDelegatingUnknown(IUnknown* controllingUnknown)
      : m_controllingUnknown(controllingUnknown) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) final {
    return m_controllingUnknown->QueryInterface(riid, ppvObject);
  }
  ULONG STDMETHODCALLTYPE AddRef() final { return m_controllingUnknown->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() final { return m_controllingUnknown->Release(); }

 protected:
  ~CDelegatingUnknown() = default;

 private:
  IUnknown* const m_controllingUnknown;
};
