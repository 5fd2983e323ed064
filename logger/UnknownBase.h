// Reference counting, the controlling unknown and the module's object count for every COM
// object the module creates.
#pragma once

#include <orvane/platform/windows.h>

class CUnknownBase : public IUnknown {
 public:
  // outer: the controlling unknown when aggregated, null otherwise.
  explicit CUnknownBase(IUnknown* outer);

  // The nondelegating IUnknown: the object's own identity. QueryInterface asks the derived
  // class first (FindInterface), then answers IID_IUnknown itself.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  virtual ~CUnknownBase();
  // Called once by the class factory right after construction.
  virtual HRESULT Init();
  // Called when the count reaches 0, just before destruction.
  virtual void OnFinalRelease();

  CUnknownBase(const CUnknownBase&) = delete;
  CUnknownBase& operator=(const CUnknownBase&) = delete;

 protected:
  IUnknown* ControllingUnknown() const { return m_controllingUnknown; }
  // A derived class's interface for riid, or null; QueryInterface AddRefs through it, so an
  // interface that delegates its IUnknown counts on the controlling unknown.
  virtual IUnknown* FindInterface(REFIID riid);

 private:
  LONG m_refCount;
  IUnknown* m_controllingUnknown;
};
