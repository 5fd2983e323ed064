// What keeps a caller's text or name from ending a line early or driving a terminal: CR, LF,
// the other C0 controls but tab, DEL, and the C1 controls in their UTF-8 form (C2 80..C2 9F)
// are written as visible escapes ("\n", "\r", "\x1b", "\xc2\x9b"). Every other byte, a
// backslash included, stays as it is, so a line without such bytes is written unchanged.
#pragma once

#include <cstddef>

// The longest escape: the eight characters of "\xc2\x9b".
constexpr size_t kMaxEscape = 8;

// The offset of the first byte to escape, or length when there is none: the common case,
// scanned sixteen bytes at a time.
size_t FindByteToEscape(const char* text, size_t length);

// The bytes the text takes once escaped; length exactly when nothing is escaped.
size_t EscapedLength(const char* text, size_t length);

// For text at a byte that FindByteToEscape stopped at: writes its escape into out (room for
// kMaxEscape), sets *consumed to the bytes of text it stands for and returns its length.
size_t WriteEscape(const char* text, size_t remaining, char* out, size_t* consumed);
