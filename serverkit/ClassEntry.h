// One creatable class of a server: what its class factory makes and what self-registration
// writes for it.
#pragma once

#include <orvane/platform/windows.h>

class CUnknownBase;

// Builds one object holding one reference; outer is null unless aggregating.
typedef HRESULT (*ObjectCreator)(IUnknown* outer, CUnknownBase** result);

struct ClassEntry {
  const CLSID* classId;
  ObjectCreator creator;
  const char* description;
  const char* progId;
  const char* versionIndependentProgId;
};
