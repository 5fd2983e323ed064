#include "CommandLineData.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "TextEncoding.h"
#include "ValueText.h"

namespace regtool {

namespace {

// Decimal, or hexadecimal after 0x, within max; with allowMinus, a decimal "-N" is N's two's
// complement, as reg.exe takes a REG_QWORD ("-0x1" it refuses). Empty text is 0.
bool ParseNumber(const std::string& text, uint64_t max, bool allowMinus, uint64_t& value) {
  value = 0;
  if (text.empty()) return true;
  const bool minus = allowMinus && text[0] == '-';
  const std::string digits = minus ? text.substr(1) : text;
  if (digits.empty() || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') return false;
  const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
  if (minus && hex) return false;
  const char* begin = digits.c_str() + (hex ? 2 : 0);
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(begin, &end, hex ? 16 : 10);
  if (errno != 0 || *end != '\0' || end == begin || value > max) return false;
  if (minus) value = ~value + 1;
  return true;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> items;
  for (size_t at = 0;;) {
    const size_t cut = text.find(separator, at);
    if (cut == std::string::npos) {
      items.push_back(text.substr(at));
      return items;
    }
    items.push_back(text.substr(at, cut - at));
    at = cut + separator.size();
  }
}

// reg.exe's rules: a separator at the end is dropped, one separator alone is one empty
// string, and an empty string anywhere else is refused.
bool MultiString(const std::string& text, const std::string& separator, std::string& bytes,
                 std::string& problem) {
  bytes.clear();
  if (text.empty()) {
    bytes.push_back('\0');
    return true;
  }
  std::vector<std::string> items = Split(text, separator);
  if (items.size() > 1 && items.back().empty()) items.pop_back();
  if (items.size() == 1 && items[0].empty()) {
    bytes.assign(2, '\0');
    return true;
  }
  for (const std::string& item : items) {
    if (item.empty()) {
      problem = "REG_MULTI_SZ data may not hold an empty string.";
      return false;
    }
    bytes += item;
    bytes.push_back('\0');
  }
  bytes.push_back('\0');
  return true;
}

// Two hex digits to a byte; an odd count is read as if it started with a 0.
bool HexBytes(const std::string& text, std::string& bytes, std::string& problem) {
  bytes.clear();
  if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    problem = "Binary data must be hexadecimal digits.";
    return false;
  }
  const std::string even = text.size() % 2 ? "0" + text : text;
  for (size_t i = 0; i < even.size(); i += 2)
    bytes.push_back(static_cast<char>(std::strtoul(even.substr(i, 2).c_str(), nullptr, 16)));
  return true;
}

}  // namespace

bool IsOneCharacter(const std::string& text) {
  return text.size() == 1 || (!text.empty() && regfile::Utf8SequenceLength(text, 0) == text.size());
}

bool ParseCommandLineData(DWORD type, const SDataArgument& argument, std::string& bytes,
                          std::string& problem) {
  static const std::string kEmpty;
  const std::string& text = argument.data ? *argument.data : kEmpty;
  uint64_t number = 0;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: bytes = text + '\0'; return true;
    case REG_MULTI_SZ:
      return MultiString(text, argument.separator ? *argument.separator : "\\0", bytes, problem);
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:  // reg.exe stores both alike, in the machine's order
      if (!argument.data) {
        problem = "A " + TypeName(type) + " value needs its number: /d N.";
        return false;
      }
      if (!ParseNumber(text, 0xFFFFFFFFull, false, number)) {
        problem = "REG_DWORD data must be a number from 0 to 4294967295, decimal or 0x hex.";
        return false;
      }
      bytes.clear();
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
      return true;
    case REG_QWORD:
      if (!ParseNumber(text, UINT64_MAX, true, number)) {
        problem =
            "REG_QWORD data must be a 64-bit number, decimal or 0x hex, or a negative decimal"
            " (-1: all ones).";
        return false;
      }
      bytes.clear();
      for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
      return true;
    default:  // REG_BINARY, REG_NONE
      return HexBytes(text, bytes, problem);
  }
}

}  // namespace regtool
