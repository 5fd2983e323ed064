// Logger type 2: hands every line to the event service, with a severity from its level.
#pragma once

#include <orvane/platform/types.h>

#include "sinks/ApplicationName.h"
#include "sinks/Logger.h"

struct IEventWriter;
struct IEventWriter2;

class CEventLogger final : public CLogger {
 public:
  explicit CEventLogger(const CApplicationName& applicationName)
      : m_applicationName(applicationName) {}
  ~CEventLogger();
  CEventLogger(const CEventLogger&) = delete;
  CEventLogger& operator=(const CEventLogger&) = delete;

  // Creates the service and a channel, asks the service for a writer and keeps its
  // IEventWriter. S_OK, or the failure of the step that failed, with nothing held. Needs COM
  // initialised on the calling thread; call once, before any Write (S_FALSE, changing
  // nothing, when already connected).
  HRESULT Connect();

  // Needs a successful Connect; safe on many threads at once, takes no lock.
  void Write(const char* moduleName, int level, const char* text) override;
  // The same, with the line's place in the source, for a service that takes it.
  void WriteAt(const char* moduleName, int level, const char* text,
               const SourceLocation& where) override;

  // The event severity (0..3) of a level.
  static int SeverityOf(int level);

  static constexpr unsigned kMaxHeader = 255;

 private:
  // The header into a buffer of kMaxHeader + 1 bytes.
  void FormatHeader(char* header, const char* applicationName, const char* moduleName, int level);

  const CApplicationName& m_applicationName;
  IEventWriter* m_eventWriter = nullptr;
  // The same writer's, when the service has it (a later version than the first).
  IEventWriter2* m_sourceWriter = nullptr;
};
