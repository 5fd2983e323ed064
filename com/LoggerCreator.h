// The class table's creator of the logger object.
#pragma once

#include <orvane/platform/windows.h>

class CUnknownBase;

// E_OUTOFMEMORY with a null result when no object can be allocated.
HRESULT CreateModuleLogger(IUnknown* outer, CUnknownBase** result);
