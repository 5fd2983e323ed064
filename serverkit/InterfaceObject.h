// A COM object with one interface besides IUnknown, which may be aggregated: the object's
// own identity is its CUnknownBase, and the interface's IUnknown delegates.
#pragma once

#include "serverkit/DelegatingUnknown.h"
#include "serverkit/UnknownBase.h"

template <typename Interface, const IID& InterfaceId>
class CInterfaceObject : public CUnknownBase, public CDelegatingUnknown<Interface> {
 public:
  // Called on the object itself, IUnknown is the nondelegating one.
  using CUnknownBase::AddRef;
  using CUnknownBase::QueryInterface;
  using CUnknownBase::Release;

 protected:
  // outer: the controlling unknown when aggregated, null otherwise.
  explicit CInterfaceObject(IUnknown* outer)
      : CUnknownBase(outer), CDelegatingUnknown<Interface>(ControllingUnknown()) {}

  void* FindInterface(REFIID riid) override {
    return IsEqualIID(riid, InterfaceId) ? static_cast<Interface*>(this) : nullptr;
  }
};
