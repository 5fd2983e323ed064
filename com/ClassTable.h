// The classes this module serves, read by the class factory and by self-registration.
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

extern const ClassEntry g_classTable[];
extern const int g_classCount;
