// Builds a .reg document as regedit exports it: "Windows Registry Editor Version 5.00",
// hex lists wrapped at 80 columns; UTF-16LE with a byte-order mark and CRLF line ends, or
// UTF-8 with LF line ends.
#pragma once

#include <cstdint>
#include <string>

namespace regfile {

class CRegFileWriter {
 public:
  CRegFileWriter();

  // False, with the reason, for what a .reg file cannot carry so that it reads back the
  // same: a line break in a name, or names and text that are not UTF-8.
  bool Key(const std::string& rootedPath, std::string& problem);
  // name empty: the default value. Text data is UTF-8, as the store holds it.
  bool Value(const std::string& name, uint32_t type, const std::string& data, std::string& problem);

  // The document as regedit writes it.
  std::string Utf16Document() const;
  // The same document for diff and grep.
  std::string Utf8Document() const;

 private:
  void HexValue(const std::string& prefix, const std::string& bytes);

  std::string m_text;  // with LF line ends
};

}  // namespace regfile
