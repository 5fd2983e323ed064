#include "eventsvc/ClassTable.h"

#include <orvane/eventsvc.h>

#include "eventsvc/EventChannel.h"
#include "eventsvc/EventService.h"

namespace eventsvc {

namespace {

IUnknown* CreateService() { return static_cast<IEventService*>(CEventService::Create()); }
IUnknown* CreateChannel() { return static_cast<IEventChannel*>(CEventChannel::Create()); }

CClassFactory g_serviceFactory(&CreateService);
CClassFactory g_channelFactory(&CreateChannel);

}  // namespace

const ServerClass kServerClasses[] = {
    {&CLSID_EventService, "Vantrel EventService", "Vantrel EventService.1", "Vantrel EventService",
     &g_serviceFactory},
    {&CLSID_EventChannel, "Vantrel EventChannel", "Vantrel EventChannel.1", "Vantrel EventChannel",
     &g_channelFactory},
};
const size_t kServerClassCount = sizeof kServerClasses / sizeof kServerClasses[0];

}  // namespace eventsvc

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  for (size_t i = 0; i < eventsvc::kServerClassCount; ++i) {
    const eventsvc::ServerClass& entry = eventsvc::kServerClasses[i];
    if (IsEqualCLSID(rclsid, *entry.classId)) return entry.factory->QueryInterface(riid, ppv);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}
