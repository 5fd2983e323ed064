// Reads the text of a .reg file (REGEDIT4, or version 5.00 in UTF-16LE or UTF-8) into the
// operations it asks for. No I/O: it takes bytes, so a fuzzer can drive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  bool ParseLine(const std::string& text, int line);
  bool ParseKey(const std::string& text);
  bool ParseValue(const std::string& text);
  bool ParseData(const std::string& text, SRegOperation& operation);
  bool ParseHex(const std::string& list, std::string& bytes);
  bool Fail(const std::string& message);

  bool m_unicode = false;  // version 5: hex(1), hex(2) and hex(7) data are UTF-16LE
  bool m_inKey = false;
  std::string m_key;
  int m_line = 0;
  std::vector<SRegOperation>* m_operations = nullptr;
  SRegParseError* m_error = nullptr;
};

}  // namespace regfile
