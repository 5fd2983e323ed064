#include "sinks/ControlEscape.h"

#include <cstdint>
#include <cstring>

namespace {

// What each byte is to the scan: 0 goes out as it is; 1 is escaped alone; 2 (0xC2) starts a
// C1 control when the next byte is 0x80..0x9F.
struct CByteClasses {
  unsigned char of[256];
  constexpr CByteClasses() : of() {
    for (int byte = 0; byte < 0x20; ++byte) of[byte] = byte == '\t' ? 0 : 1;
    of[0x7F] = 1;
    of[0xC2] = 2;
  }
};
constexpr CByteClasses kClasses;

// How many bytes at text[at] one escape stands for; 0 when the byte goes out as it is.
size_t EscapedBytesAt(const unsigned char* text, size_t at, size_t length) {
  const unsigned char kind = kClasses.of[text[at]];
  if (kind != 2) return kind;
  return at + 1 < length && text[at + 1] >= 0x80 && text[at + 1] <= 0x9F ? 2 : 0;
}

// Sixteen bytes at a time through the compiler's vector types (SSE2, NEON): whether any of
// them may start an escape. Tab passes here and is let through by the exact test.
typedef unsigned char CBlock __attribute__((vector_size(16)));
constexpr size_t kBlock = sizeof(CBlock);

bool MayHoldByteToEscape(const unsigned char* p) {
  CBlock block;
  std::memcpy(&block, p, kBlock);
  const CBlock hits = (block < 0x20) | (block == 0x7F) | (block == 0xC2);
  uint64_t halves[2];
  std::memcpy(halves, &hits, kBlock);
  return (halves[0] | halves[1]) != 0;
}

size_t FindExactly(const unsigned char* text, size_t from, size_t to, size_t length) {
  for (size_t i = from; i < to; ++i) {
    if (EscapedBytesAt(text, i, length) != 0) return i;
  }
  return to;
}

char* WriteHexEscape(char* out, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  out[0] = '\\';
  out[1] = 'x';
  out[2] = kHex[byte >> 4];
  out[3] = kHex[byte & 0xF];
  return out + 4;
}

}  // namespace

size_t FindByteToEscape(const char* text, size_t length) {
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
  if (length < kBlock) {
    // A name, mostly: a pass without branches tells the common case.
    unsigned kinds = 0;
    for (size_t i = 0; i < length; ++i) kinds |= kClasses.of[bytes[i]];
    return kinds == 0 ? length : FindExactly(bytes, 0, length, length);
  }
  size_t i = 0;
  for (; length - i >= kBlock; i += kBlock) {
    if (!MayHoldByteToEscape(bytes + i)) continue;
    const size_t found = FindExactly(bytes, i, i + kBlock, length);
    if (found != i + kBlock) return found;
  }
  // The tail, in one block that ends with the text and overlaps what was seen.
  if (i == length || !MayHoldByteToEscape(bytes + length - kBlock)) return length;
  return FindExactly(bytes, i, length, length);
}

size_t EscapedLength(const char* text, size_t length) {
  size_t escaped = 0;
  for (size_t at = 0;;) {
    const size_t plain = FindByteToEscape(text + at, length - at);
    escaped += plain;
    at += plain;
    if (at == length) return escaped;
    char escape[kMaxEscape];
    size_t consumed = 0;
    escaped += WriteEscape(text + at, length - at, escape, &consumed);
    at += consumed;
  }
}

size_t WriteEscape(const char* text, size_t remaining, char* out, size_t* consumed) {
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
  *consumed = EscapedBytesAt(bytes, 0, remaining);
  if (bytes[0] == '\n' || bytes[0] == '\r') {
    out[0] = '\\';
    out[1] = bytes[0] == '\n' ? 'n' : 'r';
    return 2;
  }
  char* end = out;
  for (size_t i = 0; i < *consumed; ++i) end = WriteHexEscape(end, bytes[i]);
  return static_cast<size_t>(end - out);
}
