// Reads the text of a .reg file (REGEDIT4, or version 5.00 in UTF-16LE or UTF-8) into the
// operations it asks for. No I/O: it takes bytes, so a fuzzer can drive it.
//
// It reads what reg.exe reads (comments, blanks, hex lists wrapped over lines), and where
// reg.exe would skip a line or a value without a word, it refuses the file instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

class CRegFileParser {
 public:
  // Everything or nothing: on the first problem, false with its line and a message.
  bool Parse(const std::string& bytes, std::vector<SRegOperation>& operations,
             SRegParseError& error);

 private:
  bool ParseHeader(size_t& index);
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

  SRegFileText m_text;
  bool m_unicode = false;  // version 5: hex(1), hex(2) and hex(7) data are UTF-16LE
  bool m_inKey = false;
  std::string m_key;
  int m_line = 0;
  std::vector<SRegOperation>* m_operations = nullptr;
  SRegParseError* m_error = nullptr;
};

}  // namespace regfile
