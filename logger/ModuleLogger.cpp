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
  return registry->RegisterModule(moduleName, &m_levelTable);
}

bool STDMETHODCALLTYPE CModuleLogger::IsRegistered() {
  return m_levelTable.load(std::memory_order_acquire) != nullptr;
}

// The hot path: one table load and at most one call; levels outside 1..45 find no logger.
void STDMETHODCALLTYPE CModuleLogger::Log(int level, const char* text) {
  const LevelTable* table = m_levelTable.load(std::memory_order_acquire);
  if (table == nullptr) return;
  CLogger* logger = LevelTableEntry(*table, level);
  if (logger == nullptr || logger == m_nullLogger) return;
  logger->Write(m_moduleName.c_str(), level, text != nullptr ? text : "");
}

bool STDMETHODCALLTYPE CModuleLogger::IsSuppressed(int level) {
  const LevelTable* table = m_levelTable.load(std::memory_order_acquire);
  if (table == nullptr) return true;
  CLogger* logger = LevelTableEntry(*table, level);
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
