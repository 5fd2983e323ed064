// Reference counting, the controlling unknown and the server's object count for every COM
// object a server creates.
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
  // A derived class's interface for riid, or null. QueryInterface counts the reference it
  // hands out on the controlling unknown, where an interface that delegates its IUnknown
  // will release it.
  virtual void* FindInterface(REFIID riid);

 private:
  LONG m_refCount;
  IUnknown* m_controllingUnknown;
};
