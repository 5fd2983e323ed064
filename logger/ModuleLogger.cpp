#include "logger/ModuleLogger.h"

#include "registry/LogRegistry.h"
#include "sinks/Logger.h"

namespace {
const char kUnregisteredModuleName[] = "OrvaneConfig";
const int kNullLoggerType = 0;
}  // namespace

CModuleLogger::CModuleLogger(IUnknown* outer)
    : CUnknownBase(outer),
      CDelegatingModuleLogger(ControllingUnknown()),
      m_moduleName(kUnregisteredModuleName) {}

CModuleLogger::~CModuleLogger() = default;

IUnknown* CModuleLogger::FindInterface(REFIID riid) {
  if (IsEqualIID(riid, IID_IModuleLogger)) return static_cast<IModuleLogger*>(this);
  return nullptr;
}

// A null name is refused and changes nothing: the object keeps its module and table.
HRESULT STDMETHODCALLTYPE CModuleLogger::RegisterModule(const char* moduleName) {
  if (moduleName == nullptr) return E_POINTER;
  CLogRegistry* registry = CLogRegistrySingleton::instance();
  if (registry == nullptr) return E_OUTOFMEMORY;
  m_moduleName = moduleName;
  m_nullLogger = registry->LoggerOfType(kNullLoggerType);
  const HRESULT result = registry->RegisterModule(moduleName, &m_levelTable);
  m_entries.store(m_levelTable.load(std::memory_order_acquire)->data(), std::memory_order_release);
  return result;
}

bool STDMETHODCALLTYPE CModuleLogger::IsRegistered() {
  return m_levelTable.load(std::memory_order_acquire) != nullptr;
}

// The hot path: one table load and at most one call; levels outside 1..45 find no logger.
void STDMETHODCALLTYPE CModuleLogger::Log(int level, const char* text) {
  std::atomic<CLogger*>* entries = m_entries.load(std::memory_order_acquire);
  if (entries == nullptr || static_cast<unsigned>(level) > static_cast<unsigned>(kMaxLevel)) return;
  CLogger* logger = entries[level].load(std::memory_order_acquire);
  if (logger == nullptr || logger == m_nullLogger) return;
  logger->Write(m_moduleName.c_str(), level, text != nullptr ? text : "");
}

bool STDMETHODCALLTYPE CModuleLogger::IsSuppressed(int level) {
  std::atomic<CLogger*>* entries = m_entries.load(std::memory_order_acquire);
  if (entries == nullptr || static_cast<unsigned>(level) > static_cast<unsigned>(kMaxLevel)) return true;
  CLogger* logger = entries[level].load(std::memory_order_acquire);
  return logger == nullptr || logger == m_nullLogger || logger->IsNull();
}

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
