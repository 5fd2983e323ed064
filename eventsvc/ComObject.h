// The service's objects: one interface each, and never aggregated. An object may answer one
// more interface of its own (QueryOtherInterface).
#pragma once

#include <orvane/platform/windows.h>

#include "eventsvc/ServerModule.h"
#include "serverkit/InterfaceObject.h"

namespace eventsvc {

template <typename Interface, const IID& InterfaceId>
class CComObject : public CInterfaceObject<Interface, InterfaceId> {
 protected:
  CComObject() : CInterfaceObject<Interface, InterfaceId>(nullptr) {}

  // Null means no.
  virtual void* QueryOtherInterface(REFIID /*riid*/) { return nullptr; }

 private:
  void* FindInterface(REFIID riid) final {
    if (void* own = CInterfaceObject<Interface, InterfaceId>::FindInterface(riid)) return own;
    return QueryOtherInterface(riid);
  }
};

}  // namespace eventsvc
