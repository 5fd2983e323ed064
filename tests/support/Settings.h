// Writes and removes settings in the current store through the registry API, as an
// operator's tool would.
#pragma once

#include <string>

#include <orvane/platform/windows.h>

namespace settings {

// The component's settings root below HKEY_LOCAL_MACHINE.
extern const char kRoot[];
// kRoot\Applications Settings[\application[\module]]
std::string ApplicationKey(const std::string& application);
std::string ModuleKey(const std::string& application, const std::string& module);
// "CLSID\{...}", the class's key below HKEY_CLASSES_ROOT; "" when the class id cannot be
// turned into text.
std::string ClassKey(REFCLSID classId);

void SetDword(const std::string& key, const char* name, DWORD value,
              HKEY root = HKEY_LOCAL_MACHINE);
void SetString(const std::string& key, const char* name, const std::string& value,
               HKEY root = HKEY_LOCAL_MACHINE);
void CreateKey(const std::string& key, HKEY root = HKEY_LOCAL_MACHINE);
void DeleteValue(const std::string& key, const char* name, HKEY root = HKEY_LOCAL_MACHINE);
// Removes a key and everything below it; a missing key is not an error.
void DeleteTree(const std::string& key, HKEY root = HKEY_LOCAL_MACHINE);
// A REG_SZ value (name null or "": the default value); "<no key>" when the key cannot be
// opened, "<no value>" when the value is missing or of another type.
std::string ReadString(const std::string& key, const char* name, HKEY root = HKEY_LOCAL_MACHINE);

}  // namespace settings
