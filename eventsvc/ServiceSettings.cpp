#include "eventsvc/ServiceSettings.h"

#include <strings.h>

#include <cstring>

#include <orvane/platform/windows.h>

namespace eventsvc {

namespace {

const char kSettingsKey[] = "Software\\Vantrel\\Logging\\EventService";

// A string value into out (size > 1); "" when it is missing or not a string. One that does
// not fit reads as size - 1 bytes of 'x': too long for any use, and not empty.
void ReadString(HKEY key, const char* name, char* out, size_t size) {
  DWORD type = REG_NONE;
  DWORD bytes = static_cast<DWORD>(size);
  const LONG result =
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes);
  if (result == ERROR_MORE_DATA) {
    std::memset(out, 'x', size - 1);
    out[size - 1] = '\0';
    return;
  }
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    out[0] = '\0';
    return;
  }
  // A string value may be stored without its terminator.
  const size_t length = strnlen(out, bytes);
  out[length < size - 1 ? length : size - 1] = '\0';
}

EventFormat ParseFormat(const char* text) {
  const struct {
    const char* name;
    EventFormat format;
  } kFormats[] = {{"journal", EventFormat::kJournal},
                  {"rfc3164", EventFormat::kRfc3164},
                  {"rfc5424", EventFormat::kRfc5424}};
  for (const auto& known : kFormats) {
    if (strcasecmp(text, known.name) == 0) return known.format;
  }
  return EventFormat::kAuto;
}

}  // namespace

CServiceSettings CServiceSettings::Read() {
  CServiceSettings settings;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return settings;
  }
  char format[16];
  ReadString(key, "Format", format, sizeof format);
  settings.m_format = ParseFormat(format);
  ReadString(key, "SocketPath", settings.m_socketPath, sizeof settings.m_socketPath);
  RegCloseKey(key);
  return settings;
}

}  // namespace eventsvc
