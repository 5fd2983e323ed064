// The logger object a client module holds: its module name and its module's routing table.
// Besides IModuleLogger it offers IInlineLevelCheck, the word of its module's table, for
// callers that test a level before they call, and ISourceLogger, for callers that give the
// place in their source that logs a line.
#pragma once

#include <atomic>
#include <string>

#include <orvane/orvane.h>

#include "logregistry/LevelTable.h"
#include "serverkit/DelegatingUnknown.h"
#include "serverkit/InterfaceObject.h"
#include "sinks/SourceLocation.h"

class CModuleLogger : public CInterfaceObject<IModuleLogger, IID_IModuleLogger>,
                      public CDelegatingUnknown<IInlineLevelCheck>,
                      public CDelegatingUnknown<ISourceLogger> {
 public:
  using CInterfaceObject::AddRef;
  using CInterfaceObject::QueryInterface;
  using CInterfaceObject::Release;

  explicit CModuleLogger(IUnknown* outer);
  ~CModuleLogger() override;

  HRESULT STDMETHODCALLTYPE RegisterModule(const char* moduleName) override;
  bool STDMETHODCALLTYPE IsRegistered() override;
  void STDMETHODCALLTYPE Log(int level, const char* text) override;
  bool STDMETHODCALLTYPE IsSuppressed(int level) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE RegisterApplication(const char* applicationName) override;

  const std::atomic<int32_t>* STDMETHODCALLTYPE LevelWord() override;

  void STDMETHODCALLTYPE LogAt(int level, const char* text, const char* file, int line,
                               const char* function) override;

  IModuleLogger* Interface() { return this; }

 protected:
  void* FindInterface(REFIID riid) override;

 private:
  CLogger* RoutedLogger(int level) const;
  // Out of line so that the suppressed paths stay a handful of instructions.
  __attribute__((noinline)) void WriteLine(CLogger* logger, int level, const char* text);
  __attribute__((noinline)) void WriteLineAt(CLogger* logger, int level, const char* text,
                                             const SourceLocation& where);
  __attribute__((noinline)) static bool GoesNowhere(CLogger* logger);

  // Written by the registry under its lock; read by Log without one.
  std::atomic<LevelTable*> m_levelTable{nullptr};
  // The table's entries, which never move: one load fewer on the logging path. Until the
  // module registers, a table that suppresses every level, so the path needs no null test.
  std::atomic<const std::atomic<CLogger*>*> m_entries;
  std::string m_moduleName;
};
