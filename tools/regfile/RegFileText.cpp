/*
 * Turns the raw bytes of a .reg file into lines of UTF-8. The encoding is settled from the first
 * bytes and the text converted once; the end-of-file character and the line ends are removed after
 * that, so those steps deal with a single encoding.
 */
#include "RegFileText.h"

#include "TextEncoding.h"

namespace regfile {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool DecodeRegFile(const std::string& bytes, SRegFileText& text, std::string& problem) {
  std::string utf8;
  text.fromUtf16 = false;
  text.utf8Mark = false;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    utf8 = Utf16leToUtf8(bytes.substr(2));
    text.fromUtf16 = true;
  } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    problem = "UTF-16 big-endian files are not supported";
    return false;
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    utf8 = bytes.substr(3);
    text.utf8Mark = true;
  } else if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') {
    // An ASCII first character such as 'W' is stored as 57 00, which is the pattern tested for;
    // there is no mark to strip.
    utf8 = Utf16leToUtf8(bytes);  // UTF-16LE without its byte-order mark
    text.fromUtf16 = true;
  } else {
    utf8 = bytes;
  }
  if (!utf8.empty() && utf8.back() == '\x1A') utf8.pop_back();
  text.lines.clear();
  // The bound is <= so that empty text still gives one empty line; "a\n" gives "a" and then an
  // empty line.
  for (size_t begin = 0; begin <= utf8.size();) {
    size_t end = utf8.find('\n', begin);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text.lines.push_back(std::move(line));
    begin = end + 1;
  }
  return true;
}

}  // namespace regfile
