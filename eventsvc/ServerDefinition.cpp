// liborvane-eventsvc.so as the server kit sees it: its two classes.
#include <orvane/eventsvc.h>

#include "eventsvc/EventChannel.h"
#include "eventsvc/EventService.h"
#include "serverkit/ServerDefinition.h"

namespace {

// Never aggregated: GetWriter knows its own channels by a pointer that only the channel
// itself hands out, which an outer object could not give.
template <typename Object>
HRESULT CreateUnaggregated(IUnknown* outer, CUnknownBase** result) {
  *result = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  *result = Object::Create();
  return *result != nullptr ? S_OK : E_OUTOFMEMORY;
}

const ClassEntry kClasses[] = {
    {&CLSID_EventService, CreateUnaggregated<eventsvc::CEventService>, "Vantrel EventService",
     "Vantrel EventService.1", "Vantrel EventService"},
    {&CLSID_EventChannel, CreateUnaggregated<eventsvc::CEventChannel>, "Vantrel EventChannel",
     "Vantrel EventChannel.1", "Vantrel EventChannel"},
};

}  // namespace

// A client holding a factory keeps the service loaded.
const ServerDefinition g_server = {kClasses, sizeof kClasses / sizeof kClasses[0], true, nullptr,
                                   nullptr};
