#include "logger/ModuleLogger.h"

#include "logregistry/LogRegistry.h"
#include "sinks/NullLogger.h"

namespace {
const char kUnregisteredModuleName[] = "OrvaneConfig";

// Every level of a module that has not registered goes nowhere.
struct CUnregisteredEntries {
  std::atomic<CLogger*> entries[kLevelCount];
  CUnregisteredEntries() {
    for (auto& entry : entries) entry.store(&g_nullLogger, std::memory_order_relaxed);
  }
};
std::atomic<CLogger*>* UnregisteredEntries() {
  static CUnregisteredEntries table;
  return table.entries;
}

// The level word of an object that has not registered: it writes nothing.
const std::atomic<int32_t> kUnregisteredWord{0};
}  // namespace

CModuleLogger::CModuleLogger(IUnknown* outer)
    : CInterfaceObject(outer), CDelegatingUnknown<IInlineLevelCheck>(ControllingUnknown()),
      CDelegatingUnknown<ISourceLogger>(ControllingUnknown()), m_entries(UnregisteredEntries()),
      m_moduleName(kUnregisteredModuleName) {}

CModuleLogger::~CModuleLogger() = default;

void* CModuleLogger::FindInterface(REFIID riid) {
  if (IsEqualIID(riid, IID_IInlineLevelCheck)) return static_cast<IInlineLevelCheck*>(this);
  if (IsEqualIID(riid, IID_ISourceLogger)) return static_cast<ISourceLogger*>(this);
  return CInterfaceObject::FindInterface(riid);
}

const std::atomic<int32_t>* STDMETHODCALLTYPE CModuleLogger::LevelWord() {
  const LevelTable* table = m_levelTable.load(std::memory_order_acquire);
  return table != nullptr ? &table->HighestWrittenLevel() : &kUnregisteredWord;
}

// A null name is refused and changes nothing: the object keeps its module and table.
HRESULT STDMETHODCALLTYPE CModuleLogger::RegisterModule(const char* moduleName) {
  if (moduleName == nullptr) return E_POINTER;
  CLogRegistry* registry = CLogRegistrySingleton::instance();
  if (registry == nullptr) return E_OUTOFMEMORY;
  m_moduleName = moduleName;
  const HRESULT result = registry->RegisterModule(moduleName, &m_levelTable);
  m_entries.store(m_levelTable.load(std::memory_order_acquire)->data(), std::memory_order_release);
  return result;
}

bool STDMETHODCALLTYPE CModuleLogger::IsRegistered() {
  return m_levelTable.load(std::memory_order_acquire) != nullptr;
}

// Two loads when the level is in range. Entry 0 is null; levels outside 1..45 go nowhere.
inline CLogger* CModuleLogger::RoutedLogger(int level) const {
  const std::atomic<CLogger*>* entries = m_entries.load(std::memory_order_acquire);
  if (__builtin_expect(!IsLogLevel(level), 0)) return &g_nullLogger;
  return entries[level].load(std::memory_order_acquire);
}

// The hot path: a suppressed line costs the two loads and a comparison with a constant, laid
// out to fall straight through to the return.
void STDMETHODCALLTYPE CModuleLogger::Log(int level, const char* text) {
  CLogger* logger = RoutedLogger(level);
  if (__builtin_expect(logger == &g_nullLogger, 1)) return;
  WriteLine(logger, level, text);
}

void CModuleLogger::WriteLine(CLogger* logger, int level, const char* text) {
  if (logger != nullptr) logger->Write(m_moduleName.c_str(), level, text != nullptr ? text : "");
}

// As Log, and as cheap when the level is suppressed.
void STDMETHODCALLTYPE CModuleLogger::LogAt(int level, const char* text, const char* file, int line,
                                            const char* function) {
  CLogger* logger = RoutedLogger(level);
  if (__builtin_expect(logger == &g_nullLogger, 1)) return;
  WriteLineAt(logger, level, text, SourceLocation{file, line > 0 ? line : 0, function});
}

void CModuleLogger::WriteLineAt(CLogger* logger, int level, const char* text,
                                const SourceLocation& where) {
  if (logger != nullptr)
    logger->WriteAt(m_moduleName.c_str(), level, text != nullptr ? text : "", where);
}

bool STDMETHODCALLTYPE CModuleLogger::IsSuppressed(int level) {
  CLogger* logger = RoutedLogger(level);
  if (__builtin_expect(logger == &g_nullLogger, 1)) return true;
  return GoesNowhere(logger);
}

bool CModuleLogger::GoesNowhere(CLogger* logger) { return logger == nullptr || logger->IsNull(); }

HRESULT STDMETHODCALLTYPE CModuleLogger::Reload() {
  CLogRegistry* registry = CLogRegistrySingleton::instance();
  if (registry == nullptr) return E_OUTOFMEMORY;
  return registry->Reload();
}

HRESULT STDMETHODCALLTYPE CModuleLogger::RegisterApplication(const char* applicationName) {
  if (applicationName == nullptr) return E_POINTER;
  CLogRegistry* registry = CLogRegistrySingleton::instance();
  if (registry == nullptr) return E_OUTOFMEMORY;
  return registry->RegisterApplication(applicationName, m_moduleName.c_str());
}
