// The .reg reader on arbitrary bytes, REGEDIT4 read in Windows-1252 and in the double-byte
// code page 932: it never crashes, reports a failure with a line that exists, and whatever
// it accepts its own writer writes, and reads back exactly, in both of the writer's encodings.
#include <orvane/platform/registry.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "RegFileParser.h"
#include "RegFileWriter.h"

namespace {

int LineCount(const std::string& bytes) {
  int lines = 1;
  for (char c : bytes)
    if (c == '\n') ++lines;
  return lines;
}

std::vector<const regfile::SRegOperation*> Values(const std::vector<regfile::SRegOperation>& ops) {
  std::vector<const regfile::SRegOperation*> values;
  for (const auto& operation : ops)
    if (operation.kind == regfile::SRegOperation::SetValue) values.push_back(&operation);
  return values;
}

// False when the writer refuses something: a name or text a .reg file cannot carry.
bool Write(const std::vector<regfile::SRegOperation>& operations, regfile::CRegFileWriter& writer) {
  std::string key;
  bool wrote = false;
  std::string problem;
  for (const auto& operation : operations) {
    FUZZ_CHECK(!operation.key.empty(), "an operation without a key, line %d", operation.line);
    const bool keyed = operation.kind == regfile::SRegOperation::CreateKey ||
                       operation.kind == regfile::SRegOperation::SetValue;
    if (!keyed) continue;
    if (operation.key != key || !wrote) {
      if (!writer.Key(operation.key, problem)) return false;
      key = operation.key;
      wrote = true;
    }
    if (operation.kind == regfile::SRegOperation::SetValue &&
        !writer.Value(operation.name, operation.type, operation.data, problem))
      return false;
  }
  return true;
}

void CheckReadsBack(const std::vector<const regfile::SRegOperation*>& values,
                    const std::string& document, const char* encoding) {
  std::vector<regfile::SRegOperation> again;
  regfile::SRegParseError error;
  regfile::CRegFileParser parser;
  FUZZ_CHECK(parser.Parse(document, again, error), "its own %s output does not parse: line %d: %s",
             encoding, error.line, error.message.c_str());
  const auto valuesAgain = Values(again);
  FUZZ_CHECK(values.size() == valuesAgain.size(), "%zu values became %zu", values.size(),
             valuesAgain.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const regfile::SRegOperation& first = *values[i];
    // An empty REG_SZ is written as "", which reads back with its terminator, as regedit's.
    const std::string data =
        first.type == REG_SZ && first.data.empty() ? std::string(1, '\0') : first.data;
    const regfile::SRegOperation& second = *valuesAgain[i];
    FUZZ_CHECK(first.key == second.key && first.name == second.name && first.type == second.type &&
                   data == second.data,
               "value %zu (%s\\%s) changed on the way through the %s writer", i, first.key.c_str(),
               first.name.c_str(), encoding);
  }
}

void CheckFile(const std::string& bytes, unsigned codePage) {
  std::vector<regfile::SRegOperation> operations;
  regfile::SRegParseError error;
  regfile::CRegFileParser parser;
  if (codePage != regfile::kWindows1252)
    FUZZ_CHECK(parser.SetCodePage(codePage), "code page %u is not there", codePage);
  if (!parser.Parse(bytes, operations, error)) {
    FUZZ_CHECK(!error.message.empty(), "a failure without a message");
    // UTF-16 input has half as many bytes per line; the count of '\n' bytes still bounds it.
    FUZZ_CHECK(error.line >= 0 && error.line <= LineCount(bytes) + 1, "line %d", error.line);
    return;
  }
  regfile::CRegFileWriter writer;
  FUZZ_CHECK(Write(operations, writer), "its writer refuses what it read (code page %u)", codePage);
  const auto values = Values(operations);
  CheckReadsBack(values, writer.Utf16Document(), "UTF-16");
  CheckReadsBack(values, writer.Utf8Document(), "UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckFile(bytes, regfile::kWindows1252);
  CheckFile(bytes, 932);
  return 0;
}
