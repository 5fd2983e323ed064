#include <orvane/platform/AceRegistryConfiguration.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "AceConfigurationSectionKey.h"

namespace {

ACE_Configuration::VALUETYPE FromRegistryType(DWORD type) {
  switch (type) {
    case REG_SZ: return ACE_Configuration::STRING;
    case REG_DWORD: return ACE_Configuration::INTEGER;
    case REG_BINARY: return ACE_Configuration::BINARY;
    default: return ACE_Configuration::INVALID;
  }
}

int Result(LONG rc) { return rc == ERROR_SUCCESS ? 0 : -1; }

int SetValue(HKEY hKey, const ACE_TCHAR* name, DWORD type, const void* data, size_t length) {
  if (length > 0xFFFFFFFFu) return -1;
  return Result(RegSetValueExA(hKey, name, 0, type, static_cast<const BYTE*>(data),
                               static_cast<DWORD>(length)));
}

}  // namespace

ACE_Configuration_Win32Registry::ACE_Configuration_Win32Registry(HKEY hKey) {
  root_ = ACE_Configuration_Section_Key(new CAceConfigurationSectionKey(hKey));
}

ACE_Configuration_Win32Registry::~ACE_Configuration_Win32Registry() = default;

int ACE_Configuration_Win32Registry::load_key(const ACE_Configuration_Section_Key& key,
                                              HKEY& hKey) {
  const auto* internal = dynamic_cast<CAceConfigurationSectionKey*>(get_internal_key(key));
  if (internal == nullptr) return -1;
  hKey = internal->Key();
  return 0;
}

int ACE_Configuration_Win32Registry::open_section(const ACE_Configuration_Section_Key& base,
                                                  const ACE_TCHAR* sub_section, bool create,
                                                  ACE_Configuration_Section_Key& result) {
  HKEY parent = nullptr;
  if (sub_section == nullptr || *sub_section == '\0' || load_key(base, parent) != 0) return -1;
  HKEY opened = nullptr;
  const LONG rc = create ? RegCreateKeyExA(parent, sub_section, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, &opened, nullptr)
                         : RegOpenKeyExA(parent, sub_section, 0, KEY_ALL_ACCESS, &opened);
  if (rc != ERROR_SUCCESS) return -1;
  result = ACE_Configuration_Section_Key(new CAceConfigurationSectionKey(opened));
  return 0;
}

int ACE_Configuration_Win32Registry::remove_section(const ACE_Configuration_Section_Key& key,
                                                    const ACE_TCHAR* sub_section, bool recursive) {
  HKEY parent = nullptr;
  if (sub_section == nullptr || *sub_section == '\0' || std::strchr(sub_section, '\\') ||
      load_key(key, parent) != 0)
    return -1;
  return Result(recursive ? RegDeleteTreeA(parent, sub_section)
                          : RegDeleteKeyA(parent, sub_section));
}

int ACE_Configuration_Win32Registry::enumerate_values(const ACE_Configuration_Section_Key& key,
                                                      int index, ACE_TString& name,
                                                      VALUETYPE& type) {
  HKEY hKey = nullptr;
  if (index < 0 || load_key(key, hKey) != 0) return -1;
  std::string buffer(16384, '\0');
  DWORD length = static_cast<DWORD>(buffer.size());
  DWORD valueType = REG_NONE;
  const LONG rc = RegEnumValueA(hKey, static_cast<DWORD>(index), &buffer[0], &length, nullptr,
                                &valueType, nullptr, nullptr);
  if (rc == ERROR_NO_MORE_ITEMS) return 1;
  if (rc != ERROR_SUCCESS) return -1;
  name = ACE_TString(buffer.c_str(), length);
  type = FromRegistryType(valueType);
  return 0;
}

int ACE_Configuration_Win32Registry::enumerate_sections(const ACE_Configuration_Section_Key& key,
                                                        int index, ACE_TString& name) {
  HKEY hKey = nullptr;
  if (index < 0 || load_key(key, hKey) != 0) return -1;
  char buffer[256];
  DWORD length = sizeof buffer;
  const LONG rc = RegEnumKeyExA(hKey, static_cast<DWORD>(index), buffer, &length, nullptr, nullptr,
                                nullptr, nullptr);
  if (rc == ERROR_NO_MORE_ITEMS) return 1;
  if (rc != ERROR_SUCCESS) return -1;
  name = ACE_TString(buffer, length);
  return 0;
}

int ACE_Configuration_Win32Registry::set_string_value(const ACE_Configuration_Section_Key& key,
                                                      const ACE_TCHAR* name,
                                                      const ACE_TString& value) {
  HKEY hKey = nullptr;
  if (load_key(key, hKey) != 0) return -1;
  return SetValue(hKey, name, REG_SZ, value.c_str(), value.length() + 1);
}

int ACE_Configuration_Win32Registry::set_integer_value(const ACE_Configuration_Section_Key& key,
                                                       const ACE_TCHAR* name, u_int value) {
  HKEY hKey = nullptr;
  if (load_key(key, hKey) != 0) return -1;
  const DWORD data = value;
  return SetValue(hKey, name, REG_DWORD, &data, sizeof data);
}

int ACE_Configuration_Win32Registry::set_binary_value(const ACE_Configuration_Section_Key& key,
                                                      const ACE_TCHAR* name, const void* data,
                                                      size_t length) {
  HKEY hKey = nullptr;
  if (load_key(key, hKey) != 0) return -1;
  return SetValue(hKey, name, REG_BINARY, data, length);
}

// Reads a value that must have wantedType, in one call when it fits the first guess (most
// settings do), else again with the size the store reported.
int ACE_Configuration_Win32Registry::query(const ACE_Configuration_Section_Key& key,
                                           const ACE_TCHAR* name, DWORD wantedType,
                                           std::string& data) {
  HKEY hKey = nullptr;
  if (load_key(key, hKey) != 0) return -1;
  DWORD size = 256;
  for (int attempt = 0; attempt < 4; ++attempt) {
    data.assign(size + 1, '\0');  // room for a terminator the stored string may lack
    DWORD filled = size + 1;
    DWORD type = REG_NONE;
    const LONG rc =
        RegQueryValueExA(hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &filled);
    if (rc == ERROR_MORE_DATA) {
      size = filled;
      continue;
    }
    if (rc != ERROR_SUCCESS || type != wantedType) return -1;
    data.resize(filled);
    return 0;
  }
  return -1;
}

int ACE_Configuration_Win32Registry::get_string_value(const ACE_Configuration_Section_Key& key,
                                                      const ACE_TCHAR* name, ACE_TString& value) {
  std::string data;
  if (query(key, name, REG_SZ, data) != 0) return -1;
  value = ACE_TString(data.c_str());  // up to the first NUL, as the Windows class reads it
  return 0;
}

int ACE_Configuration_Win32Registry::get_integer_value(const ACE_Configuration_Section_Key& key,
                                                       const ACE_TCHAR* name, u_int& value) {
  std::string data;
  if (query(key, name, REG_DWORD, data) != 0 || data.size() != sizeof(DWORD)) return -1;
  DWORD number = 0;
  std::memcpy(&number, data.data(), sizeof number);
  value = number;
  return 0;
}

int ACE_Configuration_Win32Registry::get_binary_value(const ACE_Configuration_Section_Key& key,
                                                      const ACE_TCHAR* name, void*& data,
                                                      size_t& length) {
  std::string bytes;
  if (query(key, name, REG_BINARY, bytes) != 0) return -1;
  char* copy = new char[bytes.size() ? bytes.size() : 1];
  std::copy(bytes.begin(), bytes.end(), copy);  // binary: no terminator
  data = copy;
  length = bytes.size();
  return 0;
}

int ACE_Configuration_Win32Registry::find_value(const ACE_Configuration_Section_Key& key,
                                                const ACE_TCHAR* name, VALUETYPE& type) {
  HKEY hKey = nullptr;
  DWORD valueType = REG_NONE;
  if (load_key(key, hKey) != 0 ||
      RegQueryValueExA(hKey, name, nullptr, &valueType, nullptr, nullptr) != ERROR_SUCCESS)
    return -1;
  type = FromRegistryType(valueType);
  return 0;
}

int ACE_Configuration_Win32Registry::remove_value(const ACE_Configuration_Section_Key& key,
                                                  const ACE_TCHAR* name) {
  HKEY hKey = nullptr;
  if (load_key(key, hKey) != 0) return -1;
  return Result(RegDeleteValueA(hKey, name));
}
