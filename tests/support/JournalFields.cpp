#include "support/JournalFields.h"

#include <cstdint>

JournalFields ReadJournalFields(const std::string& bytes, size_t* at) {
  JournalFields fields;
  const auto cutShort = [&] {
    *at = std::string::npos;
    return fields;
  };
  while (*at < bytes.size()) {
    if (bytes[*at] == '\n') {
      ++*at;
      break;
    }
    const size_t end = bytes.find_first_of("=\n", *at);
    if (end == std::string::npos) return cutShort();
    const std::string name = bytes.substr(*at, end - *at);
    if (bytes[end] == '=') {
      const size_t newline = bytes.find('\n', end);
      if (newline == std::string::npos) return cutShort();
      fields.emplace_back(name, bytes.substr(end + 1, newline - end - 1));
      *at = newline + 1;
      continue;
    }
    if (end + 9 > bytes.size()) return cutShort();
    uint64_t length = 0;
    for (int i = 7; i >= 0; --i)
      length = length << 8 | static_cast<unsigned char>(bytes[end + 1 + i]);
    if (length >= bytes.size() || end + 9 + length >= bytes.size() ||
        bytes[end + 9 + length] != '\n') {
      return cutShort();
    }
    fields.emplace_back(name, bytes.substr(end + 9, length));
    *at = end + 10 + length;
  }
  return fields;
}
