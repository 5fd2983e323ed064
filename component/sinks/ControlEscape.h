// What keeps a caller's text or name from ending a line early or driving a terminal, fast:
// the rule of ControlEscapeRule.h (which the tools follow too), scanned sixteen bytes at a
// time.
#pragma once

#include <cstddef>

#include "controlescape/ControlEscapeRule.h"

using controlescape::kMaxEscape;

// The offset of the first byte to escape, or length when there is none: the common case,
// scanned sixteen bytes at a time.
size_t FindByteToEscape(const char* text, size_t length);

// The bytes the text takes once escaped; length exactly when nothing is escaped.
size_t EscapedLength(const char* text, size_t length);

// For text at a byte that FindByteToEscape stopped at: writes its escape into out (room for
// kMaxEscape), sets *consumed to the bytes of text it stands for and returns its length.
size_t WriteEscape(const char* text, size_t remaining, char* out, size_t* consumed);
