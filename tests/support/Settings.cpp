#include "support/Settings.h"

#include <stdexcept>
#include <vector>

namespace settings {

const char kRoot[] = "Software\\Vantrel\\Logging\\Orvane";

std::string ApplicationKey(const std::string& application) {
  return std::string(kRoot) + "\\Applications Settings\\" + application;
}

std::string ModuleKey(const std::string& application, const std::string& module) {
  return ApplicationKey(application) + "\\" + module;
}

namespace {

HKEY Create(const std::string& key, HKEY root) {
  HKEY handle = nullptr;
  const LONG rc = RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  if (rc != ERROR_SUCCESS) throw std::runtime_error("RegCreateKeyExA " + key + ": " + std::to_string(rc));
  return handle;
}

void Set(const std::string& key, const char* name, DWORD type, const void* data, DWORD size, HKEY root) {
  HKEY handle = Create(key, root);
  const LONG rc = RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(handle);
  if (rc != ERROR_SUCCESS) throw std::runtime_error("RegSetValueExA " + key + ": " + std::to_string(rc));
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

void DeleteTree(const std::string& key, HKEY root) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) return;
  std::vector<std::string> children;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(handle, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, size);
  }
  RegCloseKey(handle);
  for (const auto& child : children) DeleteTree(key + "\\" + child, root);
  RegDeleteKeyA(root, key.c_str());
}

}  // namespace settings
