#include "support/Settings.h"

#include <stdexcept>

namespace settings {

const char kRoot[] = "Software\\Vantrel\\Logging\\Orvane";

std::string ApplicationKey(const std::string& application) {
  return std::string(kRoot) + "\\Applications Settings\\" + application;
}

std::string ModuleKey(const std::string& application, const std::string& module) {
  return ApplicationKey(application) + "\\" + module;
}

std::string ClassKey(REFCLSID classId) {
  LPOLESTR wide = nullptr;
  if (StringFromCLSID(classId, &wide) != S_OK) return "";
  std::string text("CLSID\\");
  for (const OLECHAR* c = wide; *c != 0; ++c) text.push_back(static_cast<char>(*c));
  CoTaskMemFree(wide);
  return text;
}

namespace {

HKEY Create(const std::string& key, HKEY root) {
  HKEY handle = nullptr;
  const LONG rc = RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  if (rc != ERROR_SUCCESS)
    throw std::runtime_error("RegCreateKeyExA " + key + ": " + std::to_string(rc));
  return handle;
}

void Set(const std::string& key, const char* name, DWORD type, const void* data, DWORD size,
         HKEY root) {
  HKEY handle = Create(key, root);
  const LONG rc = RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(handle);
  if (rc != ERROR_SUCCESS)
    throw std::runtime_error("RegSetValueExA " + key + ": " + std::to_string(rc));
}

}  // namespace

void SetDword(const std::string& key, const char* name, DWORD value, HKEY root) {
  Set(key, name, REG_DWORD, &value, sizeof value, root);
}

void SetString(const std::string& key, const char* name, const std::string& value, HKEY root) {
  Set(key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1), root);
}

void CreateKey(const std::string& key, HKEY root) { RegCloseKey(Create(key, root)); }

void DeleteValue(const std::string& key, const char* name, HKEY root) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) return;
  RegDeleteValueA(handle, name);
  RegCloseKey(handle);
}

void DeleteTree(const std::string& key, HKEY root) { RegDeleteTreeA(root, key.c_str()); }

std::string ReadString(const std::string& key, const char* name, HKEY root) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) {
    return "<no key>";
  }
  char value[512] = {};
  DWORD size = sizeof value - 1;
  DWORD type = REG_NONE;
  const LONG result =
      RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS && type == REG_SZ ? value : "<no value>";
}

}  // namespace settings
