/*
 * Passes log lines to an event service over COM. Connect obtains the writer once and, where the
 * service offers it, a second interface that also takes the source location; Write and WriteAt
 * then only read these pointers, so Connect has to be finished before lines arrive. Both build the
 * bracketed header on their own stack and map the level to a severity. The destructor releases
 * what Connect kept.
 */
#include "sinks/EventLogger.h"

#include <orvane/eventsvc.h>
#include <orvane/platform/windows.h>

#include "sinks/LineBuilder.h"
#include "sinks/LineHeader.h"

namespace {

// Holds one reference and releases it on every way out of the scope that owns it.
template <typename Interface>
class CReleaseOnExit {
 public:
  CReleaseOnExit() = default;
  ~CReleaseOnExit() {
    if (m_pointer != nullptr) m_pointer->Release();
  }
  CReleaseOnExit(const CReleaseOnExit&) = delete;
  CReleaseOnExit& operator=(const CReleaseOnExit&) = delete;

  Interface* Get() const { return m_pointer; }
  void** OutPointer() { return reinterpret_cast<void**>(&m_pointer); }
  Interface** Out() { return &m_pointer; }
  // Hands the reference over to a callee that consumes it.
  Interface* Detach() {
    // The member is cleared so that the destructor does not release a reference the callee now
    // owns.
    Interface* pointer = m_pointer;
    m_pointer = nullptr;
    return pointer;
  }

 private:
  Interface* m_pointer = nullptr;
};

template <typename Interface>
void ReleaseQuietly(Interface*& pointer) {
  if (pointer == nullptr) return;
  try {
    pointer->Release();
  } catch (...) {
    // A service that throws out of Release must not take the registry's teardown with it.
  }
  pointer = nullptr;
}

}  // namespace

CEventLogger::~CEventLogger() {
  ReleaseQuietly(m_sourceWriter);
  ReleaseQuietly(m_eventWriter);
}

HRESULT CEventLogger::Connect() {
  if (m_eventWriter != nullptr) return S_FALSE;  // a second connection would leak the first

  CReleaseOnExit<IEventService> service;
  HRESULT hr = CoCreateInstance(CLSID_EventService, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IEventService, service.OutPointer());
  if (FAILED(hr)) return hr;

  CReleaseOnExit<IUnknown> channel;
  hr = CoCreateInstance(CLSID_EventChannel, nullptr, CLSCTX_INPROC_SERVER, IID_IEventChannel,
                        channel.OutPointer());
  if (FAILED(hr)) return hr;

  // GetWriter takes over the channel's reference whatever it returns.
  CReleaseOnExit<IUnknown> writer;
  hr = service.Get()->GetWriter(writer.Out(), channel.Detach());
  if (FAILED(hr)) return hr;
  // A success code without a writer becomes a failure here, before the pointer is used.
  if (writer.Get() == nullptr) return E_POINTER;

  // QueryInterface adds a reference of its own, so the member stays valid when the guard releases
  // writer on return.
  hr = writer.Get()->QueryInterface(IID_IEventWriter, reinterpret_cast<void**>(&m_eventWriter));
  if (FAILED(hr)) {
    // Null again, so that Write drops its lines and a later Connect can try afresh.
    m_eventWriter = nullptr;
    return hr;
  }
  // This interface is optional: without it Connect still succeeds, and WriteAt falls back to
  // Write, which leaves the location out.
  if (FAILED(writer.Get()->QueryInterface(IID_IEventWriter2,
                                          reinterpret_cast<void**>(&m_sourceWriter))))
    m_sourceWriter = nullptr;
  return S_OK;
}

int CEventLogger::SeverityOf(int level) {
  // Matched by exact value, not by range: 25 gives 1 and 41 gives 0, but 26, 45 and 0 all fall
  // through to 3.
  switch (level) {
    case 10:
    case 15:
    case 20: return 2;
    case 25:
    case 30: return 1;
    case 35:
    case 40:
    case 41:
    case 42: return 0;
    default: return 3;  // #Emergency (5), the unnamed levels and those outside 1..45
  }
}

void CEventLogger::FormatHeader(char* header, const char* applicationName, const char* moduleName,
                                int level) {
  CLineBuilder builder(header, kMaxHeader);
  builder.Append('[');
  AppendLevelSourceAndThread(builder, LevelName(level), applicationName, moduleName,
                             HeaderNames::kAsGiven);
  builder.Append(']');
  // The builder stops at kMaxHeader characters, so the NUL lands at index 255 at most, the last
  // byte of the callers' buffers.
  header[builder.Length()] = '\0';
}

void CEventLogger::Write(const char* moduleName, int level, const char* text) {
  if (m_eventWriter == nullptr) return;  // never connected: the line has nowhere to go
  const char* const applicationName = m_applicationName.Text();
  char header[kMaxHeader + 1];
  FormatHeader(header, applicationName, moduleName, level);
  m_eventWriter->WriteEvent(SeverityOf(level), applicationName, moduleName, text, header, 0);
}

void CEventLogger::WriteAt(const char* moduleName, int level, const char* text,
                           const SourceLocation& where) {
  if (m_sourceWriter == nullptr) {
    Write(moduleName, level, text);
    return;
  }
  const char* const applicationName = m_applicationName.Text();
  char header[kMaxHeader + 1];
  FormatHeader(header, applicationName, moduleName, level);
  m_sourceWriter->WriteEventAt(SeverityOf(level), applicationName, moduleName, text, header,
                               where.file, where.line, where.function, 0);
}
