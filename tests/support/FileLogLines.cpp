#include "support/FileLogLines.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace filelog {

namespace {

bool IsTimeOfDay(const std::string& text) {
  static const char kShape[] = "dd:dd:dd.ddd";
  if (text.size() != sizeof kShape - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if ((kShape[i] == 'd') != digit) return false;
    if (!digit && text[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

bool Parse(const std::string& raw, Line& line) {
  const size_t firstTab = raw.find('\t');
  if (firstTab == std::string::npos || firstTab == 0 || firstTab > 11) return false;
  for (size_t i = 0; i < firstTab; ++i)
    if (!std::isdigit(static_cast<unsigned char>(raw[i])) && !(i == 0 && raw[i] == '-'))
      return false;
  line.number = std::stoll(raw.substr(0, firstTab));
  const size_t secondTab = raw.find('\t', firstTab + 1);
  if (secondTab == std::string::npos) return false;
  line.time = raw.substr(firstTab + 1, secondTab - firstTab - 1);
  if (!IsTimeOfDay(line.time)) return false;
  if (secondTab + 1 >= raw.size() || raw[secondTab + 1] != '[') return false;
  // The header ends at the first "] "; names with "] " inside are not used by these tests.
  const size_t headerEnd = raw.find("] ", secondTab + 1);
  if (headerEnd == std::string::npos) return false;
  line.header = raw.substr(secondTab + 1, headerEnd + 1 - secondTab - 1);
  // Fill spaces up to column 30 of the header field, then one space, then the text.
  size_t textStart = headerEnd + 2;
  const size_t fieldEnd = secondTab + 1 + 30;
  while (textStart < fieldEnd && textStart < raw.size() && raw[textStart] == ' ') ++textStart;
  if (textStart < fieldEnd) return false;  // the fill is cut short
  if (textStart >= raw.size() || raw[textStart] != ' ') return false;
  ++textStart;
  line.text = raw.substr(textStart);
  return true;
}

Contents Read(const std::string& path) {
  Contents contents;
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      contents.bad.push_back("(unterminated) " + text.substr(at, 200));
      break;
    }
    Line line;
    const std::string raw = text.substr(at, end - at);
    if (Parse(raw, line))
      contents.lines.push_back(std::move(line));
    else
      contents.bad.push_back(raw.substr(0, 300));
    at = end + 1;
  }
  return contents;
}

}  // namespace filelog
