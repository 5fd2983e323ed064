// The text of a .reg file as lines of UTF-8, whatever the file's encoding.
#pragma once

#include <string>
#include <vector>

namespace regfile {

struct SRegFileText {
  std::vector<std::string> lines;  // without their line ends; line N is lines[N - 1]
  bool fromUtf16 = false;          // the file was UTF-16LE (with or without a byte-order mark)
  bool utf8Mark = false;           // the file began with UTF-8's byte-order mark
};

// False with a problem for an encoding that is not read (UTF-16 big-endian). A DOS
// end-of-file character (0x1A) as the file's last character is no part of its text.
bool DecodeRegFile(const std::string& bytes, SRegFileText& text, std::string& problem);

// Spaces and tabs, as .reg files use them around their parts.
bool IsBlank(char c);
std::string Trim(const std::string& text);

}  // namespace regfile
