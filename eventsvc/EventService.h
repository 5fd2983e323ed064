// The service's entry object: makes writers bound to channels.
#pragma once

#include <orvane/eventsvc.h>

#include "eventsvc/ComObject.h"

namespace eventsvc {

class CEventService final : public CComObject<IEventService, IID_IEventService> {
 public:
  // One reference, the caller's; null when out of memory.
  static CEventService* Create();

  HRESULT STDMETHODCALLTYPE GetDroppedCount(ULONGLONG* dropped) override;
  HRESULT STDMETHODCALLTYPE GetWriter(IUnknown** writer, IUnknown* channel) override;

 private:
  CEventService() = default;
};

}  // namespace eventsvc
