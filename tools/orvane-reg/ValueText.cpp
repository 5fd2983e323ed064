#include "ValueText.h"

#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace regtool {

namespace {

const struct {
  const char* name;
  DWORD type;
} kTypes[] = {
    {"REG_SZ", REG_SZ},       {"REG_EXPAND_SZ", REG_EXPAND_SZ}, {"REG_MULTI_SZ", REG_MULTI_SZ},
    {"REG_DWORD", REG_DWORD}, {"REG_QWORD", REG_QWORD},         {"REG_BINARY", REG_BINARY},
    {"REG_NONE", REG_NONE}};

std::string Hex(const std::string& data) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : data) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Decimal, or hexadecimal after 0x, and nothing else; within max.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  return errno == 0 && *end == '\0' && end != text.c_str() + (hex ? 2 : 0) && value <= max;
}

}  // namespace

std::string TypeName(DWORD type) {
  for (const auto& known : kTypes)
    if (known.type == type) return known.name;
  char name[32];
  std::snprintf(name, sizeof name, "REG_UNKNOWN(0x%X)", type);
  return name;
}

bool ParseTypeName(const std::string& name, DWORD& type) {
  for (const auto& known : kTypes) {
    if (strcasecmp(name.c_str(), known.name) == 0) {
      type = known.type;
      return true;
    }
  }
  return false;
}

std::string FormatData(DWORD type, const std::string& data) {
  char number[32];
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return data.substr(0, data.find('\0'));
    case REG_MULTI_SZ: {
      std::string body = data;
      while (!body.empty() && body.back() == '\0') body.pop_back();
      std::string out;
      for (char c : body) out += c == '\0' ? std::string("\\0") : std::string(1, c);
      return out;
    }
    case REG_DWORD:
      if (data.size() != 4) break;
      uint32_t dword;
      std::memcpy(&dword, data.data(), 4);
      std::snprintf(number, sizeof number, "0x%x", dword);
      return number;
    case REG_QWORD:
      if (data.size() != 8) break;
      uint64_t qword;
      std::memcpy(&qword, data.data(), 8);
      std::snprintf(number, sizeof number, "0x%llx", static_cast<unsigned long long>(qword));
      return number;
    default:
      break;
  }
  return Hex(data);
}

bool ParseData(DWORD type, const std::string& text, const std::string& separator,
               std::string& bytes, std::string& problem) {
  uint64_t number = 0;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      bytes = text + '\0';
      return true;
    case REG_MULTI_SZ: {
      if (separator.empty()) {
        problem = "The separator of /s must not be empty.";
        return false;
      }
      bytes.clear();
      for (size_t at = 0; at <= text.size();) {
        size_t cut = text.find(separator, at);
        if (cut == std::string::npos) cut = text.size();
        const std::string item = text.substr(at, cut - at);
        if (item.empty() && cut != text.size()) {
          problem = "REG_MULTI_SZ data may not hold an empty string.";
          return false;
        }
        if (!item.empty()) bytes += item + '\0';
        at = cut + separator.size();
      }
      bytes.push_back('\0');
      return true;
    }
    case REG_DWORD:
      if (!ParseNumber(text, 0xFFFFFFFFull, number)) {
        problem = "REG_DWORD data must be a number from 0 to 4294967295, decimal or 0x hex.";
        return false;
      }
      bytes.assign(reinterpret_cast<const char*>(&number), 4);
      return true;
    case REG_QWORD:
      if (!ParseNumber(text, UINT64_MAX, number)) {
        problem = "REG_QWORD data must be a 64-bit unsigned number, decimal or 0x hex.";
        return false;
      }
      bytes.assign(reinterpret_cast<const char*>(&number), 8);
      return true;
    default:  // REG_BINARY, REG_NONE: hex digits, two to a byte
      bytes.clear();
      if (text.size() % 2 != 0 ||
          text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        problem = "Binary data must be an even number of hexadecimal digits.";
        return false;
      }
      for (size_t i = 0; i < text.size(); i += 2)
        bytes.push_back(static_cast<char>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
      return true;
  }
}

}  // namespace regtool
