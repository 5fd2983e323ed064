// The one rule that keeps a text from ending a line early or driving a terminal, followed by
// the file output's lines and by everything the tools print: CR, LF, the other C0 controls
// but tab, DEL, and the C1 controls in their UTF-8 form (C2 80..C2 9F) are written as visible
// escapes ("\n", "\r", "\x1b", "\xc2\x9b"). Every other byte, a backslash included, stays as
// it is, so a text without such bytes is written unchanged. Header-only, with no state: the
// component and the tools share it without sharing code that runs in a logging process.
#pragma once

#include <cstddef>

namespace controlescape {

// The longest escape: the eight characters of "\xc2\x9b".
constexpr size_t kMaxEscape = 8;

// What each byte is to the rule: 0 stays as it is; 1 is escaped alone; 2 (0xC2) starts a C1
// control when the next byte is 0x80..0x9F.
struct CByteClasses {
  unsigned char of[256];
  constexpr CByteClasses() : of() {
    for (int byte = 0; byte < 0x20; ++byte) of[byte] = byte == '\t' ? 0 : 1;
    of[0x7F] = 1;
    of[0xC2] = 2;
  }
};
inline constexpr CByteClasses kClasses;

// How many bytes at text[at] one escape stands for; 0 when the byte stays as it is.
inline size_t EscapedBytesAt(const unsigned char* text, size_t at, size_t length) {
  const unsigned char kind = kClasses.of[text[at]];
  if (kind != 2) return kind;
  return at + 1 < length && text[at + 1] >= 0x80 && text[at + 1] <= 0x9F ? 2 : 0;
}

// For text at a byte that EscapedBytesAt does not pass: writes its escape into out (room
// for kMaxEscape), sets *consumed to the bytes of text it stands for and returns its length.
inline size_t WriteEscape(const char* text, size_t remaining, char* out, size_t* consumed) {
  static constexpr char kHex[] = "0123456789abcdef";
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
  *consumed = EscapedBytesAt(bytes, 0, remaining);
  if (bytes[0] == '\n' || bytes[0] == '\r') {
    out[0] = '\\';
    out[1] = bytes[0] == '\n' ? 'n' : 'r';
    return 2;
  }
  size_t written = 0;
  for (size_t i = 0; i < *consumed; ++i) {
    out[written++] = '\\';
    out[written++] = 'x';
    out[written++] = kHex[bytes[i] >> 4];
    out[written++] = kHex[bytes[i] & 0xF];
  }
  return written;
}

}  // namespace controlescape
