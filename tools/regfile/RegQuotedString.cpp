/*
 * Reads and writes quoted strings, Quote escaping the same two characters that ReadQuoted
 * unescapes.
 */
#include "RegQuotedString.h"

namespace regfile {

EQuoted ReadQuoted(const std::string& text, size_t& at, std::string& out) {
  out.clear();
  for (++at; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      ++at;
      return EQuoted::Ok;
    }
    if (c == '\0') return EQuoted::NulCharacter;
    if (c == '\\' && at + 1 < text.size()) {
      const char next = text[at + 1];
      // An escaped backslash is consumed as a pair, so \\0 does not end up here: it reads as a
      // backslash and a 0.
      if (next == '0') return EQuoted::NulEscape;
      if (next == '\\' || next == '"') {
        out.push_back(next);
        ++at;
        continue;
      }
    }
    out.push_back(c);
  }
  return EQuoted::Unterminated;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Line breaks and NULs pass through unescaped.
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace regfile
