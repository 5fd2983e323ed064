// IUnknown and IClassFactory, with their standard identifiers. A Windows build takes them
// from the SDK.
#pragma once

#if defined(_WIN32)

#include "types.h"

#include <unknwn.h>

#else  // the layer's own

#include "types.h"

typedef orvane::IUnknown IUnknown;
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                                   void** ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

// {00000000-0000-0000-C000-000000000046}
WINBASEAPI const IID IID_IUnknown;
// {00000001-0000-0000-C000-000000000046}
WINBASEAPI const IID IID_IClassFactory;

#endif  // _WIN32
