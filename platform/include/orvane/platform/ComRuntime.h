// The three calls of the COM runtime that a header-only C++ client needs, in namespace
// orvane::detail, without the platform's global names and macros: the names
// liborvane-platform exports, or, on Windows, the SDK's own.
#pragma once

#include "ComBase.h"

#if defined(_WIN32)

#include <objbase.h>

namespace orvane::detail {
using ::CoCreateInstance;
using ::CoInitializeEx;
using ::CoUninitialize;
}  // namespace orvane::detail

#else  // the layer's own

namespace orvane::detail {
extern "C" {
HRESULT CoInitializeEx(void* reserved, uint32_t model);
void CoUninitialize();
HRESULT CoCreateInstance(const GUID& classId, IUnknown* outer, uint32_t context,
                         const GUID& interfaceId, void** object);
}
}  // namespace orvane::detail

#endif  // _WIN32
