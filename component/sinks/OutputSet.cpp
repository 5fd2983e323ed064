#include "sinks/OutputSet.h"

#include "sinks/ConsoleLogger.h"
#include "sinks/DebugLogger.h"
#include "sinks/EventLogger.h"
#include "sinks/FileLogger.h"
#include "sinks/LineWriter.h"
#include "sinks/NullLogger.h"

namespace {

template <typename Logger>
CLogger* Make(const CApplicationName& applicationName) {
  return new Logger(applicationName);
}

// Through the logger's own class: CLogger has no virtual destructor.
template <typename Logger>
void Destroy(CLogger* logger) {
  delete static_cast<Logger*>(logger);
}

// The one null logger is shared and never destroyed (see g_nullLogger).
CLogger* SharedNullLogger(const CApplicationName&) { return &g_nullLogger; }

// Without the event service the registry has no event logger at all.
CLogger* ConnectedEventLogger(const CApplicationName& applicationName) {
  CEventLogger* logger = new CEventLogger(applicationName);
  if (SUCCEEDED(logger->Connect())) return logger;
  delete logger;
  return nullptr;
}

// The runtime half of each row of kOutputTable, in the same order.
struct SOutputFactory {
  OutputType type;
  CLogger* (*make)(const CApplicationName& applicationName);
  void (*destroy)(CLogger* logger);  // null: not the set's to destroy
};

constexpr SOutputFactory kFactories[] = {
    {OutputType::None, &SharedNullLogger, nullptr},
    {OutputType::Console, &Make<CConsoleLogger>, &Destroy<CConsoleLogger>},
    {OutputType::EventService, &ConnectedEventLogger, &Destroy<CEventLogger>},
    {OutputType::File, &Make<CFileLogger>, &Destroy<CFileLogger>},
    {OutputType::Debugger, &Make<CDebugLogger>, &Destroy<CDebugLogger>},
};

constexpr bool FactoriesFollowTheTable() {
  if (sizeof kFactories / sizeof kFactories[0] != kOutputCount) return false;
  for (size_t i = 0; i < kOutputCount; ++i)
    if (kFactories[i].type != kOutputTable[i].type) return false;
  return true;
}
static_assert(FactoriesFollowTheTable(), "one factory for each row of kOutputTable, in its order");

// The row of a type, kOutputCount for a number that names no output.
size_t IndexOf(OutputType type) {
  size_t index = 0;
  while (index < kOutputCount && kOutputTable[index].type != type) ++index;
  return index;
}

}  // namespace

COutputSet::COutputSet(const CApplicationName& applicationName) {
  for (size_t i = 0; i < kOutputCount; ++i) {
    CLogger* const logger = kFactories[i].make(applicationName);
    m_entries[i] = {logger, logger != nullptr ? kFactories[i].destroy : nullptr};
  }
  m_file = dynamic_cast<CFileLogger*>(OfType(OutputType::File));
}

COutputSet::COutputSet(std::initializer_list<std::pair<OutputType, CLogger*>> loggers) {
  for (const auto& given : loggers) {
    const size_t index = IndexOf(given.first);
    if (index < kOutputCount) m_entries[index] = {given.second, nullptr};
  }
  m_file = dynamic_cast<CFileLogger*>(OfType(OutputType::File));
}

COutputSet::~COutputSet() {
  for (const SEntry& entry : m_entries)
    if (entry.destroy != nullptr) entry.destroy(entry.logger);
}

CLogger* COutputSet::OfType(OutputType type) const {
  const size_t index = IndexOf(type);
  return index < kOutputCount ? m_entries[index].logger : nullptr;
}

OutputType COutputSet::TypeOf(const CLogger* logger) const {
  for (size_t i = 0; i < kOutputCount; ++i)
    if (logger != nullptr && m_entries[i].logger == logger) return kOutputTable[i].type;
  return OutputType::NotRead;
}

void COutputSet::ServeBy(CLineWriter& writer) const {
  for (const SEntry& entry : m_entries) {
    CQueuedOutput* const queue = entry.logger != nullptr ? entry.logger->Queue() : nullptr;
    if (queue != nullptr) writer.Serve(queue);
  }
}

void COutputSet::Flush() const {
  for (const SEntry& entry : m_entries)
    if (entry.logger != nullptr) entry.logger->Flush();
}

void COutputSet::ReopenIfMoved() const {
  for (const SEntry& entry : m_entries)
    if (entry.logger != nullptr) entry.logger->ReopenIfMoved();
}

void COutputSet::WriteOutFromSignal(CLogger* first) const {
  if (first != nullptr) first->WriteOutFromSignal();
  for (const SEntry& entry : m_entries)
    if (entry.logger != nullptr && entry.logger != first) entry.logger->WriteOutFromSignal();
}

void COutputSet::BeforeFork() const {
  for (const SEntry& entry : m_entries)
    if (entry.logger != nullptr) entry.logger->BeforeFork();
}

void COutputSet::AfterForkInParent() const {
  for (size_t i = kOutputCount; i-- > 0;)
    if (m_entries[i].logger != nullptr) m_entries[i].logger->AfterForkInParent();
}

void COutputSet::AfterForkInChild() const {
  for (size_t i = kOutputCount; i-- > 0;)
    if (m_entries[i].logger != nullptr) m_entries[i].logger->AfterForkInChild();
}
