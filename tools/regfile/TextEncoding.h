// UTF-8 (the store's text) to and from UTF-16LE (regedit's version 5 files).
#pragma once

#include <string>

namespace regfile {

// Bytes that are not valid UTF-8 are taken as Latin-1 characters, which changes them on the
// way back: a caller that must keep bytes checks IsValidUtf8 first.
std::string Utf8ToUtf16le(const std::string& utf8);
// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(const std::string& text);
// The length of the well-formed UTF-8 sequence at text[at]; 0 when there is none.
size_t Utf8SequenceLength(const std::string& text, size_t at);
// Unpaired surrogates become U+FFFD. A trailing odd byte is ignored.
std::string Utf16leToUtf8(const std::string& utf16);

}  // namespace regfile
