// The .reg reader on arbitrary bytes: it never crashes, reports a failure with a line that
// exists, and what it reads back from its own writer's output is what it read at first.
#include <cstdint>
#include <string>
#include <vector>

#include <orvane/platform/registry.h>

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

// Values whose bytes a writer must reproduce exactly whatever the encoding on the way.
// Names and text are held to printable ASCII here: what the reader does with bytes that are
// not UTF-8 is a question of its own, not one of the round trip.
bool PrintableAscii(const std::string& text, bool allowFinalNul) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0 && allowFinalNul && i + 1 == text.size()) continue;
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

bool RoundTrips(const regfile::SRegOperation& operation) {
  if (!PrintableAscii(operation.key, false)) return false;
  if (operation.kind == regfile::SRegOperation::CreateKey) return true;
  if (operation.kind != regfile::SRegOperation::SetValue || !PrintableAscii(operation.name, false))
    return false;
  if (operation.type == REG_DWORD || operation.type == REG_QWORD || operation.type == REG_BINARY)
    return true;
  return operation.type == REG_SZ && PrintableAscii(operation.data, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<regfile::SRegOperation> operations;
  regfile::SRegParseError error;
  regfile::CRegFileParser parser;
  if (!parser.Parse(bytes, operations, error)) {
    FUZZ_CHECK(!error.message.empty(), "a failure without a message");
    // UTF-16 input has half as many bytes per line; the count of '\n' bytes still bounds it.
    FUZZ_CHECK(error.line >= 0 && error.line <= LineCount(bytes) + 1, "line %d", error.line);
    return 0;
  }
  regfile::CRegFileWriter writer;
  std::string key;
  bool wrote = false;
  for (const auto& operation : operations) {
    FUZZ_CHECK(!operation.key.empty(), "an operation without a key, line %d", operation.line);
    if (!RoundTrips(operation)) return 0;
    if (operation.key != key || !wrote) {
      writer.Key(operation.key);
      key = operation.key;
      wrote = true;
    }
    if (operation.kind == regfile::SRegOperation::SetValue)
      writer.Value(operation.name, operation.type, operation.data);
  }
  std::vector<regfile::SRegOperation> again;
  regfile::CRegFileParser second;
  FUZZ_CHECK(second.Parse(writer.Utf16Document(), again, error),
             "its own output does not parse: line %d: %s", error.line, error.message.c_str());
  std::vector<const regfile::SRegOperation*> values, valuesAgain;
  for (const auto& operation : operations)
    if (operation.kind == regfile::SRegOperation::SetValue) values.push_back(&operation);
  for (const auto& operation : again)
    if (operation.kind == regfile::SRegOperation::SetValue) valuesAgain.push_back(&operation);
  FUZZ_CHECK(values.size() == valuesAgain.size(), "%zu values became %zu", values.size(), valuesAgain.size());
  for (size_t i = 0; i < values.size(); ++i) {
    FUZZ_CHECK(values[i]->key == valuesAgain[i]->key && values[i]->name == valuesAgain[i]->name &&
                   values[i]->type == valuesAgain[i]->type && values[i]->data == valuesAgain[i]->data,
               "value %zu (%s\\%s) changed on the way through the writer", i, values[i]->key.c_str(),
               values[i]->name.c_str());
  }
  return 0;
}
