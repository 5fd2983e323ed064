#include "eventsvc/EventWriter.h"

#include <new>

#include "eventsvc/EventChannel.h"

namespace eventsvc {

CEventWriter* CEventWriter::Create(CEventChannel* channel) {
  CEventWriter* writer = new (std::nothrow) CEventWriter(channel);
  if (writer == nullptr) channel->Release();
  return writer;
}

CEventWriter::~CEventWriter() { m_channel->Release(); }

HRESULT CEventWriter::WriteEvent(int severity, const char* application, const char* module,
                                 const char* text, const char* header, DWORD reserved) {
  if (reserved != 0) return E_INVALIDARG;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return m_channel->Send({severity, application, module, text, header}, now) ? S_OK
                                                                             : EVENTSVC_E_DROPPED;
}

}  // namespace eventsvc
