/*
 * Converts between UTF-8 and UTF-16LE one code point at a time, and checks UTF-8. DecodeUtf8 alone
 * decides what a well-formed sequence is, for the conversion, the length query and the validity
 * check, so the three agree. The conversions report no failure: they substitute a character for
 * what they cannot decode.
 */
#include "TextEncoding.h"

#include <cstdint>

namespace regfile {

namespace {

void PutUnit(std::string& out, uint32_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

void PutUtf8(std::string& out, uint32_t cp) {
  // cp is not checked here; Utf16leToUtf8 has replaced lone surrogates before it calls.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at text[at]; returns its length, 0 when it is not valid.
size_t DecodeUtf8(const std::string& text, size_t at, uint32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  // at must lie inside text, as the lead byte is read before any bounds check. When 0 is returned,
  // cp may hold a partial value.
  const uint8_t lead = byte(at);
  size_t length = 0;
  uint32_t min = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // min refuses overlong forms: C0 80 decodes to 0, below the 0x80 where two-byte sequences start.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string Utf8ToUtf16le(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  for (size_t at = 0; at < utf8.size();) {
    uint32_t cp = 0;
    size_t length = DecodeUtf8(utf8, at, cp);
    if (length == 0) {
      // cp is set afresh because the failed decode may have changed it. One byte is consumed, so a
      // lone E9 becomes U+00E9 and decoding resumes at the next byte.
      cp = static_cast<uint8_t>(utf8[at]);
      length = 1;
    }
    at += length;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // U+1F600 leaves 0xF600 here, which gives the units D83D and DE00.
      PutUnit(out, 0xD800 | (cp >> 10));
      PutUnit(out, 0xDC00 | (cp & 0x3FF));
    } else {
      PutUnit(out, cp);
    }
  }
  return out;
}

std::string Utf16leToUtf8(const std::string& utf16) {
  std::string out;
  out.reserve(utf16.size());
  const size_t units = utf16.size() / 2;
  const auto unit = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(utf16[2 * i])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(utf16[2 * i + 1])) << 8);
  };
  for (size_t i = 0; i < units; ++i) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // Only this unit is replaced; the one after a lone high surrogate is then read on its own.
      cp = 0xFFFD;
    }
    PutUtf8(out, cp);
  }
  return out;
}

size_t Utf8SequenceLength(const std::string& text, size_t at) {
  uint32_t cp = 0;
  return at < text.size() ? DecodeUtf8(text, at, cp) : 0;
}

bool IsValidUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    uint32_t cp = 0;
    const size_t length = DecodeUtf8(text, at, cp);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace regfile
