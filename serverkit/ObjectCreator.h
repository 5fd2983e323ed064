// The class entry's creator for an object built from its controlling unknown.
#pragma once

#include <new>

#include "serverkit/UnknownBase.h"

// E_OUTOFMEMORY with a null result when no object can be allocated.
template <typename Object>
HRESULT CreateObject(IUnknown* outer, CUnknownBase** result) {
  if (result == nullptr) return E_POINTER;
  *result = new (std::nothrow) Object(outer);
  return *result != nullptr ? S_OK : E_OUTOFMEMORY;
}
