// Where a key below HKEY_LOCAL_MACHINE stands in Orvane's settings, as a load finds it.
#pragma once

#include <orvane/platform/registry.h>

#include <string>

namespace toolsettings {

struct SKeyPlace {
  enum EKind {
    kOutside,               // not a key of Orvane's, nor like one
    kAncestor,              // above the settings (Software, Software\Vantrel, ...)
    kRoot,                  // the settings root: global values
    kApplicationsSettings,  // its subkey Applications Settings
    kApplication,           // an application's key
    kModule,                // a module's key
    kBelowModule,           // deeper: never read
    kUnknownBelowRoot,      // a subkey of the root other than Applications Settings
    kEventService,          // the event service's settings
    kBelowEventService,     // deeper: never read
    kMisspelt,              // a path like the settings root's, one name mistyped
  };
  EKind kind = kOutside;
  std::string application;  // kApplication, kModule, kBelowModule
  std::string module;       // kModule, kBelowModule
  std::string intended;     // kMisspelt: the path that was likely meant
};

// path: below HKEY_LOCAL_MACHINE, names separated by backslashes.
SKeyPlace PlaceOf(const std::string& path);

// A key of root below HKEY_LOCAL_MACHINE, where the store keeps HKEY_CLASSES_ROOT too.
std::string MachinePath(HKEY root, const std::string& subkey);

// Whether path is tree or lies below it, and whether it is a key above tree; names compare
// as the store compares them.
bool KeyWithin(const std::string& path, const std::string& tree);
bool KeyAbove(const std::string& path, const std::string& tree);

// "HKLM\path", as messages name a key.
std::string ShownKey(const std::string& path);

}  // namespace toolsettings
