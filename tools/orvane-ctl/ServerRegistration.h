// Whether a COM server is registered in the store and its library is where it says, as
// CoCreateInstance would look for it.
#pragma once

#include <orvane/platform/windows.h>

#include <string>

namespace ctl {

struct SServerRegistration {
  std::string classKey;  // "HKCR\CLSID\{...}\InprocServer32"
  bool registered = false;
  std::string library;  // the registered path
  bool libraryExists = false;
  bool Usable() const { return registered && libraryExists; }
  // "registered: /usr/lib/liborvane.so", or what is missing.
  std::string Describe() const;
};

SServerRegistration LookUpServer(REFCLSID classId);

}  // namespace ctl
