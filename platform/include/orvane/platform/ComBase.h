// The types at the bottom of every COM interface, in namespace orvane and without a macro, so
// that a client header can build on them and leave the client's global names alone. The
// Windows names (GUID, IID, HRESULT, IUnknown) that the platform's own headers give are the
// same types under a second name. A Windows build takes them all from the SDK.
#pragma once

#if defined(_WIN32)

// winsock2.h before anything that brings windows.h, which would bring the older winsock.h
// that ACE, and any program on sockets, cannot have beside it.
#include <winsock2.h>

#include <unknwn.h>

namespace orvane {
using ::GUID;
using ::HRESULT;
using ::IUnknown;
}  // namespace orvane

#else  // the layer's own

#include <cstdint>
#include <cstring>

// COM's calling convention, which has no marker on x86-64: for the declarations below, and
// gone again after them unless the includer had it.
#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#define ORVANE_DETAIL_UNDEFINE_COMBASE_CALLTYPE
#endif

namespace orvane {

typedef int32_t HRESULT;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

// Identifiers compare as whole 16-byte values. Found by argument-dependent lookup wherever
// two GUIDs meet, whatever namespace the comparison is written in.
inline bool operator==(const GUID& a, const GUID& b) {
  return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(const GUID& riid, void** ppvObject) = 0;
  virtual uint32_t STDMETHODCALLTYPE AddRef() = 0;
  virtual uint32_t STDMETHODCALLTYPE Release() = 0;
};

}  // namespace orvane

#ifdef ORVANE_DETAIL_UNDEFINE_COMBASE_CALLTYPE
#undef STDMETHODCALLTYPE
#undef ORVANE_DETAIL_UNDEFINE_COMBASE_CALLTYPE
#endif

#endif  // _WIN32
