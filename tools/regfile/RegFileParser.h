// Reads the text of a .reg file (REGEDIT4, or version 5.00 in UTF-16LE or UTF-8) into the
// operations it asks for. No I/O: it takes bytes, so a fuzzer can drive it.
//
// It reads what reg.exe reads (comments, blanks, hex lists wrapped over lines), and where
// reg.exe would skip a line or a value without a word, it refuses the file instead. REGEDIT4
// text, and its hex(1), hex(2) and hex(7) data, is in an ANSI code page (Windows-1252 unless
// told otherwise; UTF-8 after UTF-8's byte-order mark) and is read into the UTF-8 the store
// holds. Whatever it accepts, CRegFileWriter can write back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CodePage.h"
#include "RegFileText.h"

namespace regfile {

struct SRegOperation {
  enum EKind { CreateKey, DeleteTree, SetValue, DeleteValue };
  EKind kind = CreateKey;
  int line = 0;       // where the operation was written, from 1
  std::string key;    // the rooted path of the key
  std::string name;   // value name, empty for the default value
  uint32_t type = 0;  // REG_* of SetValue
  std::string data;   // stored bytes of SetValue; text as UTF-8
};

struct SRegParseError {
  int line = 0;
  std::string message;
};

// What was read otherwise than it may have been meant, the file being taken all the same.
struct SRegParseWarning {
  int line = 0;
  std::string message;
};

class CRegFileParser {
 public:
  CRegFileParser();

  // The code page of REGEDIT4 text (kUtf8CodePage for UTF-8); false, keeping the one it
  // had, for a code page this system cannot read or that does not keep ASCII as it is.
  bool SetCodePage(unsigned number);

  // Everything or nothing: on the first problem, false with its line and a message.
  bool Parse(const std::string& bytes, std::vector<SRegOperation>& operations,
             SRegParseError& error);
  // The last Parse's warnings, in the file's order.
  const std::vector<SRegParseWarning>& Warnings() const { return m_warnings; }

 private:
  bool ParseHeader(size_t& index);
  // REGEDIT4 text after the header, from the code page into UTF-8.
  bool DecodeAnsiLines(size_t header);
  // Text data given in hex, to UTF-8: from UTF-16LE in version 5, else from the code page.
  bool DecodeTextData(std::string& data);
  bool ParseKey(const std::string& text);
  // index is the value's line; a hex list wrapped over lines leaves it on the list's last.
  bool ParseValue(const std::string& text, size_t& index);
  bool ParseData(const std::string& text, size_t& index, SRegOperation& operation);
  bool ParseDword(const std::string& digits, SRegOperation& operation);
  bool ParseHexData(const std::string& firstLine, size_t& index, SRegOperation& operation);
  bool FinishTextData(SRegOperation& operation);
  // The rest of a line after its data: nothing, or a ';' comment.
  static bool OnlyComment(const std::string& rest);
  // Fails; a line ending in '\\' gets the reason that is most likely: only hex data goes on.
  bool FailLine(const std::string& message);
  bool Fail(const std::string& message);

  void Warn(const std::string& message);

  SRegFileText m_text;
  CCodePage m_ansi;  // REGEDIT4's code page: Windows-1252 unless set
  bool m_ansiGiven = false;
  CCodePage m_utf8;
  CCodePage* m_codePage;   // of this file's REGEDIT4 text
  bool m_unicode = false;  // version 5: hex(1), hex(2) and hex(7) data are UTF-16LE
  bool m_inKey = false;
  int m_deletedKeyLine = 0;  // the [-KEY] line that values now follow, or 0
  std::string m_key;
  int m_line = 0;
  std::vector<SRegOperation>* m_operations = nullptr;
  SRegParseError* m_error = nullptr;
  std::vector<SRegParseWarning> m_warnings;
};

}  // namespace regfile
