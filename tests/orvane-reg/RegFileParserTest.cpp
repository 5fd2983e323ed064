// The .reg reader and writer on their own, without a store.
#include <gtest/gtest.h>
#include <orvane/platform/registry.h>

#include "RegFileParser.h"
#include "RegFileWriter.h"
#include "TextEncoding.h"

using namespace regfile;

namespace {

TEST(RegFileParserTest, ContinuationsAndCommentsKeepLineNumbersOfTheirFirstLine) {
  CRegFileParser parser;
  std::vector<SRegOperation> operations;
  SRegParseError error;
  ASSERT_TRUE(
      parser.Parse("REGEDIT4\r\n; note\r\n\r\n[HKLM\\A]\r\n\"B\"=hex:01,\\\r\n  02,\\\r\n"
                   "  03\r\n\"C\"=-\r\n@=\"d\"\r\n",
                   operations, error))
      << error.line << error.message;
  ASSERT_EQ(operations.size(), 4u);
  EXPECT_EQ(operations[0].kind, SRegOperation::CreateKey);
  EXPECT_EQ(operations[0].line, 4);
  EXPECT_EQ(operations[1].line, 5);
  EXPECT_EQ(operations[1].data, "\x01\x02\x03");
  EXPECT_EQ(operations[2].kind, SRegOperation::DeleteValue);
  EXPECT_EQ(operations[2].line, 8);
  EXPECT_EQ(operations[3].name, "");
  EXPECT_EQ(operations[3].line, 9);
}

TEST(RegFileParserTest, ArbitraryBytesNeverCrashAndFailCleanly) {
  CRegFileParser parser;
  std::vector<SRegOperation> operations;
  SRegParseError error;
  const std::string inputs[] = {std::string("\xFF\xFE", 2),
                                std::string("\xFF\xFE\x41", 3),
                                std::string("\xFE\xFF\0R", 4),
                                std::string("\0\0\0", 3),
                                "REGEDIT4\n[",
                                "REGEDIT4\n\"",
                                "REGEDIT4\n[HKLM]\n@",
                                "REGEDIT4\n\\"};
  for (const std::string& input : inputs) {
    EXPECT_FALSE(parser.Parse(input, operations, error)) << input;
    EXPECT_GE(error.line, 1);
    EXPECT_FALSE(error.message.empty());
  }
}

TEST(RegFileParserTest, Utf8AndUtf16ConvertBothWaysWithoutLosingBytes) {
  const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z";
  EXPECT_EQ(Utf16leToUtf8(Utf8ToUtf16le(text)), text);
  // Invalid UTF-8 is kept as Latin-1 characters rather than dropped.
  EXPECT_EQ(Utf8ToUtf16le("\xff"), std::string("\xff\0", 2));
  EXPECT_EQ(Utf16leToUtf8(std::string("\x00\xd8", 2)), "\xef\xbf\xbd");
}

TEST(RegFileParserTest, WriterOutputParsesBackToTheSameValuesInBothEncodings) {
  CRegFileWriter writer;
  std::string problem;
  ASSERT_TRUE(writer.Key("HKEY_LOCAL_MACHINE\\Software\\W", problem)) << problem;
  const struct {
    const char* name;
    uint32_t type;
    std::string data;
  } values[] = {{"", REG_SZ, std::string("quote \" and \\ back\0", 19)},
                {"n\"q", REG_DWORD, std::string("\x01\x02\x03\x04", 4)},
                {"e", REG_EXPAND_SZ, std::string("%X%\0", 4)},
                {"m", REG_MULTI_SZ, std::string("a\0\xc3\xa9\0\0", 6)},
                {"b", REG_BINARY, std::string(200, '\x7f')},
                {"none", REG_NONE, ""},
                {"nul inside", REG_SZ, std::string("a\0b\0", 4)},
                {"tab\tand ;#[]", REG_SZ, std::string("x\0", 2)},
                {"short dword", REG_DWORD, std::string("\x01\x02", 2)}};
  for (const auto& value : values)
    ASSERT_TRUE(writer.Value(value.name, value.type, value.data, problem)) << problem;

  for (const std::string& document : {writer.Utf16Document(), writer.Utf8Document()}) {
    CRegFileParser parser;
    std::vector<SRegOperation> operations;
    SRegParseError error;
    ASSERT_TRUE(parser.Parse(document, operations, error)) << error.line << error.message;
    ASSERT_EQ(operations.size(), 1 + std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
      EXPECT_EQ(operations[i + 1].name, values[i].name);
      EXPECT_EQ(operations[i + 1].type, values[i].type) << values[i].name;
      EXPECT_EQ(operations[i + 1].data, values[i].data) << values[i].name;
    }
  }
  EXPECT_EQ(writer.Utf8Document().find('\r'), std::string::npos);
}

TEST(RegFileParserTest, WriterRefusesWhatWouldNotReadBackTheSame) {
  const struct {
    std::string key, name;
    uint32_t type;
    std::string data;
    const char* reason;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE\\Line\nbreak", "v", REG_SZ, std::string("x\0", 2), "line break"},
      {"HKEY_LOCAL_MACHINE\\Caf\xe9", "v", REG_SZ, std::string("x\0", 2), "not valid UTF-8"},
      {"HKEY_LOCAL_MACHINE\\K", "a\rb", REG_SZ, std::string("x\0", 2), "line break"},
      {"HKEY_LOCAL_MACHINE\\K", "\xff", REG_DWORD, std::string(4, '\0'), "not valid UTF-8"},
      {"HKEY_LOCAL_MACHINE\\K", "v", REG_SZ, std::string("Caf\xe9\0", 5), "not valid UTF-8"},
      {"HKEY_LOCAL_MACHINE\\K", "v", REG_MULTI_SZ, std::string("\xc3\0\0", 3), "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    CRegFileWriter writer;
    std::string problem;
    const bool written =
        writer.Key(c.key, problem) && writer.Value(c.name, c.type, c.data, problem);
    EXPECT_FALSE(written) << c.key << " " << c.name;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
  }
}

TEST(RegFileParserTest, EmptyStringIsWrittenAsRegeditWritesIt) {
  CRegFileWriter writer;
  std::string problem;
  ASSERT_TRUE(writer.Key("HKEY_LOCAL_MACHINE\\K", problem));
  ASSERT_TRUE(writer.Value("zero bytes", REG_SZ, "", problem));
  ASSERT_TRUE(writer.Value("terminator only", REG_SZ, std::string(1, '\0'), problem));
  EXPECT_NE(writer.Utf8Document().find("\"zero bytes\"=\"\"\n\"terminator only\"=\"\"\n"),
            std::string::npos)
      << writer.Utf8Document();
}

}  // namespace
