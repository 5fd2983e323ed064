#include "RegFileParser.h"

#include <orvane/platform/registry.h>
#include <strings.h>

#include "RootedKeyPath.h"
#include "TextEncoding.h"

namespace regfile {

namespace {

const char kVersion5[] = "Windows Registry Editor Version 5.00";
const char kVersion4[] = "REGEDIT4";

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses 1 to maxDigits hex digits, the whole of text.
bool ParseHexNumber(const std::string& text, size_t maxDigits, uint32_t& value) {
  if (text.empty() || text.size() > maxDigits) return false;
  value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

// Reads a quoted string starting at text[at] == '"'; at ends after the closing quote.
// \\ and \" are escapes; any other backslash is kept as written.
bool ReadQuoted(const std::string& text, size_t& at, std::string& out) {
  out.clear();
  for (++at; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      ++at;
      return true;
    }
    if (c == '\\' && at + 1 < text.size() && (text[at + 1] == '\\' || text[at + 1] == '"')) {
      out.push_back(text[++at]);
    } else {
      out.push_back(c);
    }
  }
  return false;
}

// The file's text as UTF-8, whatever its encoding.
bool Decode(const std::string& bytes, std::string& text, bool& fromUtf16, std::string& problem) {
  fromUtf16 = false;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    text = Utf16leToUtf8(bytes.substr(2));
    fromUtf16 = true;
  } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    problem = "UTF-16 big-endian files are not supported";
    return false;
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = bytes.substr(3);
  } else if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') {
    text = Utf16leToUtf8(bytes);  // UTF-16LE without its byte-order mark
    fromUtf16 = true;
  } else {
    text = bytes;
  }
  return true;
}

}  // namespace

bool CRegFileParser::Parse(const std::string& bytes, std::vector<SRegOperation>& operations,
                           SRegParseError& error) {
  operations.clear();
  m_operations = &operations;
  m_error = &error;
  m_inKey = false;
  m_key.clear();
  m_line = 1;

  std::string text;
  std::string problem;
  bool fromUtf16 = false;
  if (!Decode(bytes, text, fromUtf16, problem)) return Fail(problem);

  std::vector<std::string> lines;
  for (size_t begin = 0; begin <= text.size();) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    begin = end + 1;
  }

  size_t index = 0;
  while (index < lines.size() && Trim(lines[index]).empty()) ++index;
  if (index == lines.size()) return Fail("the file is empty");
  m_line = static_cast<int>(index) + 1;
  const std::string header = Trim(lines[index]);
  if (header == kVersion5) {
    m_unicode = true;
  } else if (header == kVersion4) {
    m_unicode = false;
  } else {
    return Fail("not a registry file: the first line must be \"" + std::string(kVersion5) +
                "\" or \"" + kVersion4 + "\"");
  }

  // A version 5 file in UTF-8 must be UTF-8: its text is stored as is, and exported
  // as UTF-16, which has no room for stray bytes.
  if (m_unicode && !fromUtf16) {
    for (size_t at = index + 1; at < lines.size(); ++at) {
      if (IsValidUtf8(lines[at])) continue;
      m_line = static_cast<int>(at) + 1;
      return Fail("the text is not valid UTF-8");
    }
  }
  for (++index; index < lines.size(); ++index) {
    const int first = static_cast<int>(index) + 1;
    std::string logical = Trim(lines[index]);
    // A trailing backslash continues the line (regedit wraps long hex lists so).
    while (!logical.empty() && logical.back() == '\\' && index + 1 < lines.size()) {
      logical.pop_back();
      logical += Trim(lines[++index]);
    }
    if (!ParseLine(logical, first)) return false;
  }
  return true;
}

bool CRegFileParser::ParseLine(const std::string& text, int line) {
  m_line = line;
  if (text.empty() || text[0] == ';') return true;
  if (text[0] == '[') return ParseKey(text);
  if (text[0] == '"' || text[0] == '@') return ParseValue(text);
  return Fail("unrecognised line");
}

bool CRegFileParser::ParseKey(const std::string& text) {
  if (text.back() != ']') return Fail("a key line must end with ']'");
  std::string path = text.substr(1, text.size() - 2);
  const bool remove = !path.empty() && path[0] == '-';
  if (remove) path.erase(0, 1);
  HKEY root;
  std::string subkey;
  if (path.empty()) return Fail("empty key name");
  if (!SplitRootedPath(path, root, subkey))
    return Fail("unknown root key in \"" + path +
                "\" (use HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT)");
  SRegOperation operation;
  operation.kind = remove ? SRegOperation::DeleteTree : SRegOperation::CreateKey;
  operation.line = m_line;
  operation.key = path;
  m_operations->push_back(operation);
  m_inKey = !remove;
  m_key = path;
  return true;
}

bool CRegFileParser::ParseValue(const std::string& text) {
  if (!m_inKey) return Fail("a value must follow a [key] line");
  SRegOperation operation;
  operation.line = m_line;
  operation.key = m_key;
  size_t at = 0;
  if (text[0] == '@') {
    at = 1;
  } else if (!ReadQuoted(text, at, operation.name)) {
    return Fail("the value name has no closing quote");
  }
  while (at < text.size() && IsSpace(text[at])) ++at;
  if (at >= text.size() || text[at] != '=') return Fail("expected '=' after the value name");
  if (!ParseData(Trim(text.substr(at + 1)), operation)) return false;
  m_operations->push_back(operation);
  return true;
}

bool CRegFileParser::ParseData(const std::string& text, SRegOperation& operation) {
  if (text == "-") {
    operation.kind = SRegOperation::DeleteValue;
    return true;
  }
  operation.kind = SRegOperation::SetValue;
  if (!text.empty() && text[0] == '"') {
    size_t at = 0;
    if (!ReadQuoted(text, at, operation.data)) return Fail("the string has no closing quote");
    if (at != text.size()) return Fail("unexpected text after the string");
    operation.type = REG_SZ;
    operation.data.push_back('\0');
    return true;
  }
  if (StartsWithNoCase(text, "dword:")) {
    uint32_t value = 0;
    if (!ParseHexNumber(text.substr(6), 8, value))
      return Fail("dword: needs 1 to 8 hexadecimal digits");
    operation.type = REG_DWORD;
    operation.data.assign(reinterpret_cast<const char*>(&value), sizeof value);
    return true;
  }
  std::string list;
  if (StartsWithNoCase(text, "hex:")) {
    operation.type = REG_BINARY;
    list = text.substr(4);
  } else if (StartsWithNoCase(text, "hex(")) {
    const size_t close = text.find("):");
    if (close == std::string::npos || !ParseHexNumber(text.substr(4, close - 4), 8, operation.type))
      return Fail("hex(N): needs a hexadecimal type number N");
    list = text.substr(close + 2);
  } else {
    return Fail("unrecognised value data (expected \"string\", dword:, hex:, hex(N): or -)");
  }
  if (!ParseHex(list, operation.data)) return false;
  const uint32_t type = operation.type;
  if (m_unicode && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
    if (operation.data.size() % 2) return Fail("UTF-16 string data has an odd number of bytes");
    operation.data = Utf16leToUtf8(operation.data);
  }
  if (type == REG_DWORD && operation.data.size() != 4) return Fail("hex(4): needs exactly 4 bytes");
  if (type == REG_QWORD && operation.data.size() != 8) return Fail("hex(b): needs exactly 8 bytes");
  return true;
}

bool CRegFileParser::ParseHex(const std::string& list, std::string& bytes) {
  bytes.clear();
  size_t at = 0;
  while (at < list.size()) {
    const size_t comma = list.find(',', at);
    const std::string token =
        Trim(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    uint32_t value = 0;
    const bool last = comma == std::string::npos;
    if (!(last && token.empty())) {  // a trailing comma is tolerated
      if (!ParseHexNumber(token, 2, value)) return Fail("invalid hex byte \"" + token + "\"");
      bytes.push_back(static_cast<char>(value));
    }
    if (last) break;
    at = comma + 1;
  }
  return true;
}

bool CRegFileParser::Fail(const std::string& message) {
  m_error->line = m_line;
  m_error->message = message;
  return false;
}

}  // namespace regfile
