// Builds a .reg document as regedit exports it: "Windows Registry Editor Version 5.00",
// UTF-16LE with a byte-order mark, CRLF line ends, hex lists wrapped at 80 columns.
#pragma once

#include <cstdint>
#include <string>

namespace regfile {

class CRegFileWriter {
 public:
  CRegFileWriter();

  void Key(const std::string& rootedPath);
  // name empty: the default value. Text data is UTF-8, as the store holds it.
  void Value(const std::string& name, uint32_t type, const std::string& data);

  // The document as regedit writes it.
  std::string Utf16Document() const;

 private:
  void HexValue(const std::string& prefix, const std::string& bytes);

  std::string m_text;
};

}  // namespace regfile
