// Small wrappers that keep the registry tests about behaviour rather than call plumbing.
#pragma once

#include <gtest/gtest.h>
#include <orvane/platform/registry.h>

#include <string>
#include <vector>

namespace regtest {

// Wraps the registry calls so that a test can state one fact per line. Create, QueryDword and the
// listing functions record a test failure themselves and still return, while Open, SetString and
// SetDword hand back the result code for tests that expect an error. Keys from Create and Open are
// the caller's to close.
inline HKEY Create(HKEY parent, const char* path, DWORD* disposition = nullptr,
                   REGSAM access = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  const LONG rc = RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                  nullptr, &key, disposition);
  EXPECT_EQ(rc, ERROR_SUCCESS) << path;
  return key;
}

inline LONG Open(HKEY parent, const char* path, HKEY& key, REGSAM access = KEY_ALL_ACCESS) {
  return RegOpenKeyExA(parent, path, 0, access, &key);
}

inline bool Exists(HKEY parent, const char* path) {
  HKEY key = nullptr;
  // Any error counts as absent, so a store that cannot be read gives false as well.
  if (Open(parent, path, key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

inline LONG SetString(HKEY key, const char* name, const std::string& text) {
  // The size counts the terminating zero: "ab" is stored as 3 bytes.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

inline LONG SetDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value);
}

// The value's bytes, or an empty string with rc set.
inline std::string Query(HKEY key, const char* name, LONG* rc = nullptr, DWORD* type = nullptr) {
  DWORD size = 0;
  // With no buffer the call reports only the size and type; the second call fetches the bytes and
  // is left out for an empty value.
  LONG result = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
  std::string data(size, '\0');
  if (result == ERROR_SUCCESS && size)
    result = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(&data[0]), &size);
  if (rc) *rc = result;
  return result == ERROR_SUCCESS ? data.substr(0, size) : std::string();
}

inline DWORD QueryDword(HKEY key, const char* name) {
  // A failed query therefore returns 0 beside the recorded failure.
  DWORD value = 0;
  DWORD size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  return value;
}

inline std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[256];
    // Set anew on each turn, because the call overwrites it with the length of the name found.
    DWORD length = sizeof name;
    const LONG rc = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      // Running out of items is the normal end; any other code fails the test and leaves the list
      // short.
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    names.emplace_back(name, length);
  }
  return names;
}

inline std::vector<std::string> ValueNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    std::string name(16384, '\0');
    DWORD length = static_cast<DWORD>(name.size());
    const LONG rc =
        RegEnumValueA(key, index, &name[0], &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    // Cuts the buffer to the reported length; an unnamed value stays in the list as "".
    names.push_back(name.substr(0, length));
  }
  return names;
}

}  // namespace regtest
