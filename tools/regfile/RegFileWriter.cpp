/*
 * Builds the document in memory as UTF-8 with LF line ends, and converts it only when a finished
 * document is asked for. A Value call writes under the key of the last Key call, so callers go key
 * by key. Both check their input before they append, so a refused call leaves the text as it was.
 */
#include "RegFileWriter.h"

#include <orvane/platform/registry.h>

#include <cstdio>
#include <cstring>

#include "RegQuotedString.h"
#include "TextEncoding.h"

namespace regfile {

namespace {

constexpr size_t kWrapColumn = 80;

// A REG_SZ that a quoted string can carry: one terminator, at the end, and no line breaks.
// Anything else is written as hex(1) so that it comes back byte for byte.
bool IsPlainString(const std::string& data) {
  if (data.empty() || data.back() != '\0') return false;
  // The first NUL or line break must be the final terminator: "a\0" passes, "a\0b\0" fails at
  // index 1. The length 3 is given because the set itself starts with a NUL.
  return data.find_first_of(std::string("\0\r\n", 3)) == data.size() - 1;
}

bool CheckName(const std::string& name, const char* what, std::string& problem) {
  if (!IsValidUtf8(name)) {
    problem = std::string("the ") + what + " is not valid UTF-8, which a .reg file cannot carry";
    return false;
  }
  if (name.find_first_of("\r\n") != std::string::npos) {
    problem = std::string("the ") + what + " holds a line break, which a .reg file cannot carry";
    return false;
  }
  return true;
}

}  // namespace

CRegFileWriter::CRegFileWriter() { m_text = "Windows Registry Editor Version 5.00\n"; }

bool CRegFileWriter::Key(const std::string& rootedPath, std::string& problem) {
  if (!CheckName(rootedPath, "key name", problem)) return false;
  m_text += "\n[" + rootedPath + "]\n";
  return true;
}

bool CRegFileWriter::Value(const std::string& name, uint32_t type, const std::string& data,
                           std::string& problem) {
  if (!CheckName(name, "value name", problem)) return false;
  const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
  if (text && !IsValidUtf8(data)) {
    problem = "the text of the value is not valid UTF-8, which a .reg file cannot carry";
    return false;
  }
  const std::string prefix = (name.empty() ? std::string("@") : Quote(name)) + "=";
  if (type == REG_SZ && data.empty()) {
    m_text += prefix + "\"\"\n";  // regedit's form of an empty string
  } else if (type == REG_SZ && IsPlainString(data)) {
    m_text += prefix + Quote(data.substr(0, data.size() - 1)) + "\n";
  } else if (type == REG_DWORD && data.size() == 4) {
    // Read in the host's byte order: 10 00 00 00 becomes dword:00000010 on a little-endian host. A
    // REG_DWORD of another size takes the last branch, which keeps its length.
    uint32_t value = 0;
    std::memcpy(&value, data.data(), sizeof value);
    char number[16];
    std::snprintf(number, sizeof number, "%08x", value);
    m_text += prefix + "dword:" + number + "\n";
  } else if (type == REG_BINARY) {
    HexValue(prefix + "hex:", data);
  } else {
    char kind[24];
    std::snprintf(kind, sizeof kind, "hex(%x):", type);
    HexValue(prefix + kind, text ? Utf8ToUtf16le(data) : data);
  }
  return true;
}

void CRegFileWriter::HexValue(const std::string& prefix, const std::string& bytes) {
  std::string line = prefix;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char token[4];
    std::snprintf(token, sizeof token, "%02x", static_cast<unsigned char>(bytes[i]));
    // Room is kept for the comma and the continuing backslash.
    if (line.size() + 4 > kWrapColumn && line.size() > 2) {
      // At 76 columns a byte and its comma still fit, making 79, and the backslash makes 80. After
      // a long name the prefix may stand alone before the backslash, which ReadHexLine accepts as
      // a part with no bytes.
      m_text += line + "\\\n";
      line = "  ";
    }
    line += token;
    if (i + 1 < bytes.size()) line += ",";
  }
  m_text += line + "\n";
}

std::string CRegFileWriter::Utf16Document() const {
  std::string crlf;
  crlf.reserve(m_text.size() + m_text.size() / 16);
  for (char c : Utf8Document()) {
    // Each LF is a line end: CheckName refuses breaks in names, and IsPlainString sends data with
    // breaks to hex.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return "\xFF\xFE" + Utf8ToUtf16le(crlf);
}

std::string CRegFileWriter::Utf8Document() const { return m_text + "\n"; }

}  // namespace regfile
