#include "com/LoggerCreator.h"

#include <new>

#include "logger/ModuleLogger.h"

HRESULT CreateModuleLogger(IUnknown* outer, CUnknownBase** result) {
  if (result == nullptr) return E_POINTER;
  *result = new (std::nothrow) CModuleLogger(outer);
  return *result != nullptr ? S_OK : E_OUTOFMEMORY;
}
