#include "eventsvc/EventService.h"

#include <new>

#include "eventsvc/EventChannel.h"
#include "eventsvc/EventWriter.h"
#include "eventsvc/ServiceSettings.h"

namespace eventsvc {

namespace {

// Takes over the caller's reference to channel; yields one reference to our own channel.
HRESULT OwnChannel(IUnknown* channel, CEventChannel** own) {
  *own = nullptr;
  if (channel == nullptr) {
    *own = CEventChannel::Create();
    return *own != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  const HRESULT hr =
      channel->QueryInterface(IID_CEventChannelImplementation, reinterpret_cast<void**>(own));
  channel->Release();
  if (FAILED(hr)) {
    *own = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

}  // namespace

CEventService* CEventService::Create() { return new (std::nothrow) CEventService(); }

HRESULT CEventService::GetDroppedCount(ULONGLONG* dropped) {
  if (dropped == nullptr) return E_POINTER;
  *dropped = g_droppedEvents.load();
  return S_OK;
}

HRESULT CEventService::GetWriter(IUnknown** writer, IUnknown* channel) {
  if (writer == nullptr) {
    if (channel != nullptr) channel->Release();
    return E_POINTER;
  }
  *writer = nullptr;
  CEventChannel* own = nullptr;
  const HRESULT hr = OwnChannel(channel, &own);
  if (FAILED(hr)) return hr;

  own->Configure(CServiceSettings::Read());

  CEventWriter* const made = CEventWriter::Create(own);
  if (made == nullptr) return E_OUTOFMEMORY;
  *writer = static_cast<IEventWriter*>(made);
  return S_OK;
}

}  // namespace eventsvc
