#include "sinks/ControlEscape.h"

#include <cstdint>
#include <cstring>

namespace {

using controlescape::EscapedBytesAt;
using controlescape::kClasses;

// Sixteen bytes at a time through the compiler's vector types (SSE2, NEON): whether any of
// them may start an escape, every byte of kClasses that is not 0 and tab. Tab passes here
// and is let through by the exact test.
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
  return controlescape::WriteEscape(text, remaining, out, consumed);
}
