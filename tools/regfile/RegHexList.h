// The hexadecimal parts of .reg files: dword digits, type numbers and byte lists, which
// regedit wraps over several lines, each but the last ending in ",\".
#pragma once

#include <cstdint>
#include <string>

namespace regfile {

// 1 to maxDigits hexadecimal digits, the whole of text.
bool ParseHexDigits(const std::string& text, size_t maxDigits, uint32_t& value);

// Appends the bytes of one line's part of a list ("00,01,\"); continues is set when the
// list goes on on the next line. A ';' ends the list's text: the rest is a comment.
bool ReadHexLine(const std::string& text, std::string& bytes, bool& continues,
                 std::string& problem);

}  // namespace regfile
