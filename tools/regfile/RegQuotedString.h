// The quoted strings of .reg files: value names and REG_SZ data, with \\ and \" escaped.
#pragma once

#include <string>

namespace regfile {

enum class EQuoted {
  Ok,
  Unterminated,  // no closing quote on the line
  NulEscape,     // "\0", which Windows refuses
  NulCharacter,  // a NUL character in the text itself
};

// Reads the string whose opening quote is text[at]; at ends after the closing quote.
// \\ and \" are escapes; any other backslash is kept as written, as regedit keeps it.
EQuoted ReadQuoted(const std::string& text, size_t& at, std::string& out);

// text between quotes, with backslashes and quotes escaped.
std::string Quote(const std::string& text);

}  // namespace regfile
