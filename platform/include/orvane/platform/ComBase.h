// The types at the bottom of every COM interface, in namespace orvane and without a macro, so
// that a client header can build on them and leave the client's global names alone. The
// Windows names (GUID, IID, HRESULT, IUnknown) that the platform's own headers give are the
// same types under a second name.
#pragma once

#include <cstdint>
#include <cstring>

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

// Interface operations use the platform's calling convention, which has no marker on x86-64.
struct IUnknown {
  virtual HRESULT QueryInterface(const GUID& riid, void** ppvObject) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

}  // namespace orvane
