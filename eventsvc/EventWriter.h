// Sends each event through its channel, as one message of the channel's current form, with
// the calling thread's id.
#pragma once

#include <orvane/eventsvc.h>

#include "eventsvc/ComObject.h"
#include "eventsvc/EventFields.h"

namespace eventsvc {

class CEventChannel;

class CEventWriter final : public CComObject<IEventWriter2, IID_IEventWriter2> {
 public:
  // Takes over the caller's reference to channel. One reference, the caller's; null when
  // out of memory (the channel's reference is then released).
  static CEventWriter* Create(CEventChannel* channel);

  // Lock-free and allocation-free: formats on the stack, sends without waiting.
  HRESULT STDMETHODCALLTYPE WriteEvent(int severity, const char* application, const char* module,
                                       const char* text, const char* header,
                                       DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE WriteEventAt(int severity, const char* application, const char* module,
                                         const char* text, const char* header, const char* file,
                                         int line, const char* function, DWORD reserved) override;

 private:
  explicit CEventWriter(CEventChannel* channel) : m_channel(channel) {}
  void* QueryOtherInterface(REFIID riid) override;
  HRESULT Send(const EventFields& event, DWORD reserved);
  ~CEventWriter() override;

  CEventChannel* const m_channel;
};

}  // namespace eventsvc
