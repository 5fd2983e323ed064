#include "RegFileWriter.h"

#include <orvane/platform/registry.h>

#include <cstdio>
#include <cstring>

#include "RegQuotedString.h"
#include "TextEncoding.h"

namespace regfile {

namespace {

const char kCrlf[] = "\r\n";
constexpr size_t kWrapColumn = 80;

// A REG_SZ that a quoted string can carry: one terminator at most, at the end, and no line
// breaks. Anything else is written as hex(1) so that it comes back byte for byte.
bool IsPlainString(const std::string& data) {
  if (data.empty() || data.back() != '\0') return false;
  const std::string body = data.substr(0, data.size() - 1);
  return body.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
}

}  // namespace

CRegFileWriter::CRegFileWriter() {
  m_text = std::string("Windows Registry Editor Version 5.00") + kCrlf;
}

void CRegFileWriter::Key(const std::string& rootedPath) {
  m_text += kCrlf;
  m_text += "[" + rootedPath + "]" + kCrlf;
}

void CRegFileWriter::Value(const std::string& name, uint32_t type, const std::string& data) {
  const std::string prefix = (name.empty() ? std::string("@") : Quote(name)) + "=";
  if (type == REG_SZ && IsPlainString(data)) {
    m_text += prefix + Quote(data.substr(0, data.size() - 1)) + kCrlf;
  } else if (type == REG_DWORD && data.size() == 4) {
    uint32_t value = 0;
    std::memcpy(&value, data.data(), sizeof value);
    char number[16];
    std::snprintf(number, sizeof number, "%08x", value);
    m_text += prefix + "dword:" + number + kCrlf;
  } else if (type == REG_BINARY) {
    HexValue(prefix + "hex:", data);
  } else {
    char kind[24];
    std::snprintf(kind, sizeof kind, "hex(%x):", type);
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    HexValue(prefix + kind, text ? Utf8ToUtf16le(data) : data);
  }
}

void CRegFileWriter::HexValue(const std::string& prefix, const std::string& bytes) {
  std::string line = prefix;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char token[4];
    std::snprintf(token, sizeof token, "%02x", static_cast<unsigned char>(bytes[i]));
    const bool last = i + 1 == bytes.size();
    // Room is kept for the comma and the continuing backslash.
    if (line.size() + 4 > kWrapColumn && line.size() > 2) {
      m_text += line + "\\" + kCrlf;
      line = "  ";
    }
    line += token;
    if (!last) line += ",";
  }
  m_text += line + kCrlf;
}

std::string CRegFileWriter::Utf16Document() const {
  return "\xFF\xFE" + Utf8ToUtf16le(m_text + kCrlf);
}

}  // namespace regfile
