// IModuleLogger whose IUnknown operations go to the controlling unknown, as aggregation
// requires; the logging operations are left to the object.
#pragma once

#include <orvane/orvane.h>

class CDelegatingModuleLogger : public IModuleLogger {
 public:
  explicit CDelegatingModuleLogger(IUnknown* controllingUnknown)
      : m_controllingUnknown(controllingUnknown) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) final {
    return m_controllingUnknown->QueryInterface(riid, ppvObject);
  }
  ULONG STDMETHODCALLTYPE AddRef() final { return m_controllingUnknown->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() final { return m_controllingUnknown->Release(); }

 protected:
  ~CDelegatingModuleLogger() = default;

 private:
  IUnknown* const m_controllingUnknown;
};
