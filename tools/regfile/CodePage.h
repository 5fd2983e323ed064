// Text in a Windows code page (REGEDIT4 files are in the system's ANSI code page) to the
// UTF-8 that the store holds, through glibc's iconv, which knows every ANSI code page, the
// double-byte ones (932, 936, 949, 950) included.
#pragma once

#include <iconv.h>

#include <string>

namespace regfile {

constexpr unsigned kWindows1252 = 1252;
constexpr unsigned kUtf8CodePage = 65001;

class CCodePage {
 public:
  CCodePage() = default;
  ~CCodePage();
  CCodePage(const CCodePage&) = delete;
  CCodePage& operator=(const CCodePage&) = delete;

  // False for a code page this system cannot read.
  bool Open(unsigned number);
  unsigned Number() const { return m_number; }

  // False when bytes are not text in the code page, with the offset of the first byte that
  // is not. A byte that a single-byte code page leaves undefined in 0x80..0x9F becomes the
  // control character of the same number, as Windows reads it (0x81 in Windows-1252).
  bool ToUtf8(const std::string& bytes, std::string& utf8, size_t& badAt);

 private:
  unsigned m_number = 0;
  bool m_singleByte = false;
  iconv_t m_iconv = reinterpret_cast<iconv_t>(-1);
};

}  // namespace regfile
