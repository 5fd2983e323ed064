#include "RegFileParser.h"

#include <orvane/platform/registry.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "RegHexList.h"
#include "RegQuotedString.h"
#include "RootedKeyPath.h"
#include "TextEncoding.h"

namespace regfile {

namespace {

const char kVersion5[] = "Windows Registry Editor Version 5.00";
const char kVersion4[] = "REGEDIT4";
const char kOnlyHexContinues[] =
    "a '\\' at the end of a line continues only hex data onto the next line";

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

bool IsCommentLine(const std::string& trimmed) {
  return !trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#');
}

bool LooksLikeKeyOrValue(const std::string& trimmed) {
  return !trimmed.empty() && (trimmed[0] == '[' || trimmed[0] == '"' || trimmed[0] == '@');
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Why bytes[at], in what (the text, or its hex data), does not read in the code page.
std::string NotInCodePage(const CCodePage& codePage, const std::string& bytes, size_t at,
                          const std::string& what) {
  if (codePage.Number() == kUtf8CodePage) return what + " is not valid UTF-8";
  const std::string number = std::to_string(codePage.Number());
  if (at >= bytes.size()) return what + " ends inside a character of code page " + number;
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", bytes[at] & 0xFF);
  return what + " holds byte " + byte + ", which is not a character of code page " + number;
}

}  // namespace

CRegFileParser::CRegFileParser() : m_codePage(&m_ansi) {
  m_ansi.Open(kWindows1252);  // without it (no gconv modules), ASCII still reads
  m_utf8.Open(kUtf8CodePage);
}

bool CRegFileParser::SetCodePage(unsigned number) {
  CCodePage probe;
  if (!probe.Open(number)) return false;
  m_ansi.Open(number);
  m_ansiGiven = true;
  return true;
}

bool CRegFileParser::Parse(const std::string& bytes, std::vector<SRegOperation>& operations,
                           SRegParseError& error) {
  operations.clear();
  m_warnings.clear();
  m_operations = &operations;
  m_error = &error;
  m_inKey = false;
  m_deletedKeyLine = 0;
  m_key.clear();
  m_line = 1;

  std::string problem;
  if (!DecodeRegFile(bytes, m_text, problem)) return Fail(problem);
  size_t index = 0;
  if (!ParseHeader(index)) return false;
  for (++index; index < m_text.lines.size(); ++index) {
    m_line = static_cast<int>(index) + 1;
    const std::string text = Trim(m_text.lines[index]);
    if (text.empty() || IsCommentLine(text)) continue;
    bool parsed;
    if (text[0] == '[') {
      parsed = ParseKey(text);
    } else if (text[0] == '"' || text[0] == '@') {
      parsed = ParseValue(text, index);
    } else {
      parsed = FailLine("unrecognised line");
    }
    if (!parsed) return false;
  }
  std::stable_sort(
      m_warnings.begin(), m_warnings.end(),
      [](const SRegParseWarning& a, const SRegParseWarning& b) { return a.line < b.line; });
  return true;
}

bool CRegFileParser::ParseHeader(size_t& index) {
  const std::vector<std::string>& lines = m_text.lines;
  while (index < lines.size() && Trim(lines[index]).empty()) ++index;
  if (index == lines.size()) return Fail("the file is empty");
  m_line = static_cast<int>(index) + 1;
  const std::string header = Trim(lines[index]);
  if (header == kVersion5) {
    m_unicode = true;
  } else if (header == kVersion4) {
    m_unicode = false;
    // The byte-order mark says UTF-8 more surely than any code page given for the file.
    m_codePage = m_text.utf8Mark ? &m_utf8 : &m_ansi;
    return m_text.fromUtf16 || DecodeAnsiLines(index);
  } else {
    return Fail("not a registry file: the first line must be \"" + std::string(kVersion5) +
                "\" or \"" + kVersion4 + "\"");
  }
  // A version 5 file in UTF-8 must be UTF-8: its text is stored as is, and exported
  // as UTF-16, which has no room for stray bytes.
  if (m_unicode && !m_text.fromUtf16) {
    for (size_t at = index + 1; at < lines.size(); ++at) {
      if (IsValidUtf8(lines[at])) continue;
      m_line = static_cast<int>(at) + 1;
      return Fail("the text is not valid UTF-8");
    }
  }
  return true;
}

bool CRegFileParser::DecodeAnsiLines(size_t header) {
  std::vector<std::string>& lines = m_text.lines;
  int firstNonAscii = 0;
  bool allUtf8 = true;  // text that reads as UTF-8 too is likely UTF-8 from another system
  for (size_t at = header + 1; at < lines.size(); ++at) {
    // A comment is never read, whatever its bytes.
    if (IsAscii(lines[at]) || IsCommentLine(Trim(lines[at]))) continue;
    if (!firstNonAscii) firstNonAscii = static_cast<int>(at) + 1;
    allUtf8 = allUtf8 && IsValidUtf8(lines[at]);
    std::string utf8;
    size_t badAt = 0;
    if (!m_codePage->ToUtf8(lines[at], utf8, badAt)) {
      m_line = static_cast<int>(at) + 1;
      return Fail(NotInCodePage(*m_codePage, lines[at], badAt, "the text"));
    }
    lines[at] = std::move(utf8);
  }
  if (firstNonAscii && allUtf8 && m_codePage == &m_ansi && !m_ansiGiven) {
    m_line = firstNonAscii;
    Warn(
        "the REGEDIT4 text is read in code page 1252 (Windows-1252), though it is valid UTF-8"
        " too; if it is UTF-8, import it with /codepage:65001");
  }
  return true;
}

bool CRegFileParser::ParseKey(const std::string& text) {
  if (text.back() != ']') return FailLine("a key line must end with ']'");
  std::string path = text.substr(1, text.size() - 2);
  const bool remove = !path.empty() && path[0] == '-';
  if (remove) path.erase(0, 1);
  if (path.empty()) return Fail("empty key name");
  if (path.find('\0') != std::string::npos) return Fail("a key name may not hold a NUL character");
  if (path.find('\r') != std::string::npos) return Fail("a key name may not hold a line break");
  HKEY root;
  std::string subkey;
  if (!SplitRootedPath(path, root, subkey))
    return Fail("unknown root key in \"" + path +
                "\" (use HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT)");
  SRegOperation operation;
  operation.kind = remove ? SRegOperation::DeleteTree : SRegOperation::CreateKey;
  operation.line = m_line;
  operation.key = path;
  m_operations->push_back(operation);
  m_inKey = !remove;
  m_deletedKeyLine = remove ? m_line : 0;
  m_key = path;
  return true;
}

bool CRegFileParser::ParseValue(const std::string& text, size_t& index) {
  if (!m_inKey && !m_deletedKeyLine) return Fail("a value must follow a [key] line");
  SRegOperation operation;
  operation.line = m_line;
  operation.key = m_key;
  size_t at = 0;
  if (text[0] == '@') {
    at = 1;
  } else {
    switch (ReadQuoted(text, at, operation.name)) {
      case EQuoted::Ok: break;
      case EQuoted::Unterminated: return FailLine("the value name has no closing quote");
      case EQuoted::NulEscape: return Fail("a value name may not hold \\0");
      case EQuoted::NulCharacter: return Fail("a value name may not hold a NUL character");
    }
    if (operation.name.find('\r') != std::string::npos)
      return Fail("a value name may not hold a line break");
  }
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (at >= text.size() || text[at] != '=') return FailLine("expected '=' after the value name");
  ++at;
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (!ParseData(text.substr(at), index, operation)) return false;
  if (!m_inKey) {
    // regedit deletes the key and passes over its values.
    Warn("the value is skipped, as regedit skips it: line " + std::to_string(m_deletedKeyLine) +
         " deletes its key");
    return true;
  }
  m_operations->push_back(operation);
  return true;
}

bool CRegFileParser::ParseData(const std::string& text, size_t& index, SRegOperation& operation) {
  if (!text.empty() && text[0] == '-') {
    if (!OnlyComment(text.substr(1))) return FailLine("unexpected text after '-'");
    operation.kind = SRegOperation::DeleteValue;
    return true;
  }
  operation.kind = SRegOperation::SetValue;
  if (!text.empty() && text[0] == '"') {
    size_t at = 0;
    switch (ReadQuoted(text, at, operation.data)) {
      case EQuoted::Ok: break;
      case EQuoted::Unterminated: return FailLine("the string has no closing quote");
      case EQuoted::NulEscape:
        return Fail("a string may not hold \\0 (Windows does not take such a value)");
      case EQuoted::NulCharacter: return Fail("a string may not hold a NUL character");
    }
    if (!OnlyComment(text.substr(at))) return FailLine("unexpected text after the string");
    operation.type = REG_SZ;
    operation.data.push_back('\0');
    return true;
  }
  if (StartsWithNoCase(text, "dword:")) return ParseDword(text.substr(6), operation);
  std::string list;
  if (StartsWithNoCase(text, "hex:")) {
    operation.type = REG_BINARY;
    list = text.substr(4);
  } else if (StartsWithNoCase(text, "hex(")) {
    const size_t close = text.find("):");
    if (close == std::string::npos || !ParseHexDigits(text.substr(4, close - 4), 8, operation.type))
      return FailLine("hex(N): needs a hexadecimal type number N");
    list = text.substr(close + 2);
  } else {
    return FailLine("unrecognised value data (expected \"string\", dword:, hex:, hex(N): or -)");
  }
  return ParseHexData(list, index, operation);
}

bool CRegFileParser::ParseDword(const std::string& text, SRegOperation& operation) {
  size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  size_t end = begin;
  while (end < text.size() && isxdigit(static_cast<unsigned char>(text[end]))) ++end;
  uint32_t value = 0;
  if (!ParseHexDigits(text.substr(begin, end - begin), 8, value) || !OnlyComment(text.substr(end)))
    return FailLine("dword: needs 1 to 8 hexadecimal digits");
  operation.type = REG_DWORD;
  operation.data.assign(reinterpret_cast<const char*>(&value), sizeof value);
  return true;
}

bool CRegFileParser::ParseHexData(const std::string& firstLine, size_t& index,
                                  SRegOperation& operation) {
  const int valueLine = m_line;
  bool continues = false;
  std::string problem;
  if (!ReadHexLine(firstLine, operation.data, continues, problem)) return Fail(problem);
  // reg.exe skips blank and comment lines inside a list, and a list whose last line still
  // ends in '\' at the end of the file is complete.
  while (continues && index + 1 < m_text.lines.size()) {
    ++index;
    m_line = static_cast<int>(index) + 1;
    const std::string text = Trim(m_text.lines[index]);
    if (text.empty() || IsCommentLine(text)) continue;
    if (!ReadHexLine(text, operation.data, continues, problem)) {
      if (LooksLikeKeyOrValue(text))
        problem = "the hex data of line " + std::to_string(valueLine) +
                  " goes on with '\\' into this line, which is not hex data";
      return Fail(problem);
    }
  }
  m_line = valueLine;
  return FinishTextData(operation);
}

bool CRegFileParser::FinishTextData(SRegOperation& operation) {
  const uint32_t type = operation.type;
  if ((type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) &&
      !DecodeTextData(operation.data))
    return false;
  // reg.exe adds the terminator that expandable and multiple strings were given without.
  if ((type == REG_EXPAND_SZ || type == REG_MULTI_SZ) && !operation.data.empty() &&
      operation.data.back() != '\0')
    operation.data.push_back('\0');
  return true;
}

bool CRegFileParser::DecodeTextData(std::string& data) {
  if (m_unicode) {
    if (data.size() % 2) return Fail("UTF-16 string data has an odd number of bytes");
    data = Utf16leToUtf8(data);
    return true;
  }
  std::string utf8;
  size_t badAt = 0;
  if (!m_codePage->ToUtf8(data, utf8, badAt))
    return Fail(NotInCodePage(*m_codePage, data, badAt, "the text given in hex"));
  data = std::move(utf8);
  return true;
}

bool CRegFileParser::OnlyComment(const std::string& rest) {
  const std::string trimmed = Trim(rest);
  return trimmed.empty() || trimmed[0] == ';';
}

bool CRegFileParser::FailLine(const std::string& message) {
  const std::string text = Trim(m_text.lines[static_cast<size_t>(m_line) - 1]);
  return Fail(!text.empty() && text.back() == '\\' ? kOnlyHexContinues : message);
}

void CRegFileParser::Warn(const std::string& message) { m_warnings.push_back({m_line, message}); }

bool CRegFileParser::Fail(const std::string& message) {
  m_error->line = m_line;
  m_error->message = message;
  return false;
}

}  // namespace regfile
