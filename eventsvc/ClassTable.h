// The server's creatable classes, as DllGetClassObject and self-registration see them.
#pragma once

#include <cstddef>

#include <orvane/platform/windows.h>

#include "eventsvc/ClassFactory.h"

namespace eventsvc {

struct ServerClass {
  const CLSID* classId;
  const char* description;
  const char* progId;
  const char* versionIndependentProgId;
  CClassFactory* factory;
};

extern const ServerClass kServerClasses[];
extern const size_t kServerClassCount;

}  // namespace eventsvc
