/*
 * Reads hexadecimal text one line at a time. ReadHexLine splits a line at its commas, has
 * ParseHexDigits check each token and appends to the caller's bytes, so a wrapped list is gathered
 * by passing the same string again while continues is set.
 */
#include "RegHexList.h"

#include "RegFileText.h"

namespace regfile {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseHexDigits(const std::string& text, size_t maxDigits, uint32_t& value) {
  if (text.empty() || text.size() > maxDigits) return false;
  value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    // Each digit takes four bits, so a maxDigits above 8 would push leading digits out of value.
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

bool ReadHexLine(const std::string& text, std::string& bytes, bool& continues,
                 std::string& problem) {
  // The comment is cut first, so a backslash inside it does not continue the list.
  std::string list = Trim(text.substr(0, text.find(';')));
  continues = !list.empty() && list.back() == '\\';
  if (continues) list = Trim(list.substr(0, list.size() - 1));
  // "00,01,\" loses its backslash, gives 00 and 01, and ends with at equal to the size, 6. An
  // empty token, as in "00,,01", is refused.
  for (size_t at = 0; at < list.size();) {
    const size_t comma = list.find(',', at);
    const bool last = comma == std::string::npos;
    const std::string token = Trim(list.substr(at, last ? std::string::npos : comma - at));
    uint32_t value = 0;
    if (!ParseHexDigits(token, 2, value)) {
      problem = "invalid hex byte \"" + token + "\"";
      return false;
    }
    bytes.push_back(static_cast<char>(value));
    if (last && continues) {
      problem = "a hex list that goes on needs a ',' before its '\\'";
      return false;
    }
    if (last) break;
    at = comma + 1;  // a comma at the end is tolerated
  }
  return true;
}

}  // namespace regfile
