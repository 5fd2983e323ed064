#include "CodePage.h"

#include <cerrno>

#include "TextEncoding.h"

namespace regfile {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
const size_t kFailed = static_cast<size_t>(-1);

// Windows' single-byte ANSI code pages: their undefined bytes read as C1 controls.
bool IsSingleByteAnsi(unsigned number) {
  return number == 874 || (number >= 1250 && number <= 1258);
}

size_t FirstInvalidUtf8(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t length = Utf8SequenceLength(text, at);
    if (length == 0) break;
    at += length;
  }
  return at;
}

// Emits what a stateful converter still holds (1255 and 1258 wait for combining marks) and
// resets it; false when it cannot finish.
bool Flush(iconv_t converter, std::string& utf8) {
  for (;;) {
    char chunk[64];
    char* to = chunk;
    size_t room = sizeof chunk;
    const size_t rc = iconv(converter, nullptr, nullptr, &to, &room);
    utf8.append(chunk, static_cast<size_t>(to - chunk));
    if (rc != kFailed) return true;
    if (errno != E2BIG) return false;
  }
}

}  // namespace

CCodePage::~CCodePage() {
  if (m_iconv != kNoConverter) iconv_close(m_iconv);
}

bool CCodePage::Open(unsigned number) {
  if (m_iconv != kNoConverter) iconv_close(m_iconv);
  m_iconv = kNoConverter;
  m_number = 0;
  if (number != kUtf8CodePage) {
    m_iconv = iconv_open("UTF-8", ("CP" + std::to_string(number)).c_str());
    if (m_iconv == kNoConverter) return false;
  }
  m_number = number;
  m_singleByte = IsSingleByteAnsi(number);
  // A .reg file's structure is ASCII: a code page that reads those bytes otherwise (EBCDIC,
  // UTF-16) would change what its brackets, quotes and backslashes mean.
  std::string ascii;
  for (char c = ' '; c < '\x7f'; ++c) ascii.push_back(c);
  std::string read;
  size_t badAt = 0;
  if (ToUtf8(ascii, read, badAt) && read == ascii) return true;
  if (m_iconv != kNoConverter) iconv_close(m_iconv);
  m_iconv = kNoConverter;
  m_number = 0;
  return false;
}

bool CCodePage::ToUtf8(const std::string& bytes, std::string& utf8, size_t& badAt) {
  utf8.clear();
  if (m_number == kUtf8CodePage) {
    badAt = FirstInvalidUtf8(bytes);
    if (badAt < bytes.size()) return false;
    utf8 = bytes;
    return true;
  }
  if (m_iconv == kNoConverter) {  // not open, or the system lacks it: ASCII reads the same
    badAt = 0;
    while (badAt < bytes.size() && static_cast<unsigned char>(bytes[badAt]) < 0x80) ++badAt;
    if (badAt < bytes.size()) return false;
    utf8 = bytes;
    return true;
  }
  utf8.reserve(bytes.size());
  iconv(m_iconv, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char chunk[1024];
    char* to = chunk;
    size_t room = sizeof chunk;
    const size_t rc = iconv(m_iconv, &in, &inLeft, &to, &room);
    utf8.append(chunk, static_cast<size_t>(to - chunk));
    if (rc != kFailed || errno == E2BIG) continue;
    badAt = static_cast<size_t>(in - bytes.data());
    const auto byte = static_cast<unsigned char>(bytes[badAt]);
    if (errno != EILSEQ || !m_singleByte || byte < 0x80 || byte > 0x9F || !Flush(m_iconv, utf8))
      return false;
    utf8.push_back('\xC2');  // U+0080..U+009F in UTF-8
    utf8.push_back(static_cast<char>(byte));
    ++in;
    --inLeft;
  }
  badAt = bytes.size();
  return Flush(m_iconv, utf8);
}

}  // namespace regfile
