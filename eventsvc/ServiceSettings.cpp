#include "eventsvc/ServiceSettings.h"

#include <cstring>

#include <orvane/platform/windows.h>

namespace eventsvc {

namespace {

const char kSettingsKey[] = "Software\\Vantrel\\Logging\\EventService";
const char kDefaultSocketPath[] = "/dev/log";

void CopyDefault(char* out, size_t size) {
  std::strncpy(out, kDefaultSocketPath, size - 1);
  out[size - 1] = '\0';
}

}  // namespace

void ReadSocketPath(char* out, size_t size) {
  if (size == 0) return;
  CopyDefault(out, size);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return;
  }
  DWORD type = REG_NONE;
  DWORD bytes = static_cast<DWORD>(size);
  const LONG result = RegQueryValueExA(key, "SocketPath", nullptr, &type,
                                       reinterpret_cast<BYTE*>(out), &bytes);
  RegCloseKey(key);
  if (result == ERROR_MORE_DATA) {
    out[0] = '\0';
    return;
  }
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    CopyDefault(out, size);
    return;
  }
  // A string value may be stored without its terminator: it must still fit with one.
  if (bytes == size && out[size - 1] != '\0') {
    out[0] = '\0';
    return;
  }
  out[bytes < size ? bytes : size - 1] = '\0';
  if (out[0] == '\0') CopyDefault(out, size);
}

}  // namespace eventsvc
