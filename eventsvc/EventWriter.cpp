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

void* CEventWriter::QueryOtherInterface(REFIID riid) {
  return IsEqualIID(riid, IID_IEventWriter) ? static_cast<IEventWriter*>(this) : nullptr;
}

HRESULT CEventWriter::WriteEvent(int severity, const char* application, const char* module,
                                 const char* text, const char* header, DWORD reserved) {
  return Send({severity, application, module, text, header, GetCurrentThreadId()}, reserved);
}

HRESULT CEventWriter::WriteEventAt(int severity, const char* application, const char* module,
                                   const char* text, const char* header, const char* file, int line,
                                   const char* function, DWORD reserved) {
  return Send(
      {severity, application, module, text, header, GetCurrentThreadId(), file, line, function},
      reserved);
}

HRESULT CEventWriter::Send(const EventFields& event, DWORD reserved) {
  if (reserved != 0) return E_INVALIDARG;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return m_channel->Send(event, now) ? S_OK : EVENTSVC_E_DROPPED;
}

}  // namespace eventsvc
