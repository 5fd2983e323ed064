/*
 * Checks the builder that puts log lines together in a buffer its caller supplies, and the
 * functions that find and measure characters to escape. Given only a buffer, the builder keeps the
 * first characters that fit and drops the rest; given a function to spill to as well, it passes
 * its content on and loses nothing, with a Flush at the end for the remainder. Results are
 * compared with literals, with printf's output or with the test support's date prefix, and times
 * are fixed values, so no test here depends on the clock.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "SinkTestSupport.h"
#include "sinks/ControlEscape.h"
#include "sinks/LineBuilder.h"
#include "sinks/LocalTimeCache.h"

namespace {
// The capacity may be at most 256, the size of the buffer behind it. The step is a plain function
// pointer, so the lambdas passed here cannot capture anything.
std::string Built(void (*build)(CLineBuilder&), size_t capacity = 256) {
  char buffer[256];
  CLineBuilder builder(buffer, capacity);
  build(builder);
  return std::string(builder.Data(), builder.Length());
}

LocalTimeFields Time(int hour, int minute, int second, long microsecond) {
  return LocalTimeFields{2006, 3, 2, hour, minute, second, microsecond};
}
}  // namespace

// Truncation never carries into the seconds: 999999 microseconds show as .999, and 999 as .000.
TEST(LineBuilder, TimeOfDayTruncatesMicrosecondsToMilliseconds) {
  struct Case {
    LocalTimeFields time;
    const char* expected;
  } const cases[] = {
      {Time(9, 5, 0, 999999), "09:05:00.999"},    {Time(14, 3, 7, 42000), "14:03:07.042"},
      {Time(0, 0, 0, 0), "00:00:00.000"},         {Time(23, 59, 59, 999), "23:59:59.000"},
      {Time(12, 34, 56, 100000), "12:34:56.100"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    CLineBuilder builder(buffer, sizeof buffer);
    builder.AppendTimeOfDay(c.time);
    EXPECT_EQ(std::string(builder.Data(), builder.Length()), c.expected);
  }
}

TEST(LineBuilder, DatePrefixIsDayFirst) {
  // The years 987 and 12345 check widths other than four digits.
  const LocalTimeFields cases[] = {
      {2006, 3, 2, 14, 3, 7, 0}, {1999, 12, 31, 23, 59, 59, 0}, {2038, 1, 9, 0, 0, 0, 0},
      {987, 1, 1, 1, 2, 3, 0},   {12345, 6, 7, 8, 9, 10, 0},
  };
  for (const LocalTimeFields& time : cases) {
    char buffer[64];
    CLineBuilder builder(buffer, sizeof buffer);
    builder.AppendDatePrefix(time);
    EXPECT_EQ(std::string(builder.Data(), builder.Length()), DatePrefix(time));
  }
  char buffer[64];
  CLineBuilder builder(buffer, sizeof buffer);
  builder.AppendDatePrefix(LocalTimeFields{2006, 3, 2, 14, 3, 7, 0});
  // One prefix is spelled out, so that a mistake shared by the builder and DatePrefix would still
  // be noticed.
  EXPECT_EQ(std::string(builder.Data(), builder.Length()), "02/03/2006 14:03:07: ");
}

TEST(LineBuilder, NumbersMatchPrintf) {
  // INT32_MIN has no positive counterpart in 32 bits, so simply negating it would overflow. Its 11
  // characters are the longest result and fit the buffer.
  for (int32_t value : {0, 7, 17, 10, 99, 1000, -1, -10, INT32_MAX, INT32_MIN}) {
    char buffer[16];
    CLineBuilder builder(buffer, sizeof buffer);
    builder.AppendDecimal(value);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%d", value);
    EXPECT_EQ(std::string(builder.Data(), builder.Length()), expected);
  }
  for (uint32_t value : {0u, 0xfu, 0x10u, 0x1a2cu, 0xdeadbeefu, 0xffffffffu}) {
    char buffer[16];
    CLineBuilder builder(buffer, sizeof buffer);
    builder.AppendHex(value);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%x", value);
    EXPECT_EQ(std::string(builder.Data(), builder.Length()), expected);
  }
}

TEST(LineBuilder, PaddingFillsButNeverCuts) {
  EXPECT_EQ(Built([](CLineBuilder& b) { b.AppendPadded("#Info", 9); }), "#Info    ");
  EXPECT_EQ(Built([](CLineBuilder& b) { b.AppendPadded("#Emergency", 9); }), "#Emergency");
  EXPECT_EQ(Built([](CLineBuilder& b) { b.AppendPadded(nullptr, 3); }), "   ");
  EXPECT_EQ(Built([](CLineBuilder& b) { b.AppendPadded("x", 70); }), "x" + std::string(69, ' '));
  EXPECT_EQ(Built([](CLineBuilder& b) {
              b.Append("[ab] ");
              // The width counts all that was built so far, not one item: "[ab] " has 5
              // characters, so 3 spaces are added.
              b.AppendPaddedTo(8);
            }),
            "[ab]    ");
  EXPECT_EQ(Built([](CLineBuilder& b) {
              b.Append("[abcdefgh] ");
              b.AppendPaddedTo(8);
            }),
            "[abcdefgh] ");
}

TEST(LineBuilder, BoundedBuilderKeepsTheFirstCharacters) {
  EXPECT_EQ(Built(
                [](CLineBuilder& b) {
                  b.Append("abc");
                  // Three of the six places are taken, so the number is cut to 123 in mid-digits,
                  // and the appends after it leave no trace.
                  b.AppendDecimal(12345);
                  b.Append('x');
                  b.AppendPadded("yy", 4);
                },
                6),
            "abc123");
}

TEST(LineBuilder, SpillingBuilderWritesEverythingInOrder) {
  std::string written;
  std::string expected;
  {
    // A round makes at least 14 characters, twice the buffer, so each one has to spill, and the
    // cuts fall inside names, numbers, padding and escapes.
    char buffer[7];
    CLineBuilder builder(
        buffer, sizeof buffer,
        [](void* into, const char* data, size_t length) {
          static_cast<std::string*>(into)->append(data, length);
        },
        &written);
    for (int i = 0; i < 50; ++i) {
      builder.Append("item");
      builder.AppendDecimal(i);
      builder.AppendPadded(",", 3);
      builder.AppendEscaped("\n\x1b");
      expected += "item" + std::to_string(i) + ",  \\n\\x1b";
    }
    // Hands over what is still in the buffer, so that the string is complete when it is compared.
    builder.Flush();
  }
  EXPECT_EQ(written, expected);
}

namespace {
std::string Escaped(const std::string& text, size_t capacity = 256) {
  char buffer[256];
  CLineBuilder builder(buffer, capacity);
  // The size is passed along, so the text is not measured by a terminating zero.
  builder.AppendEscaped(text.data(), text.size());
  return std::string(builder.Data(), builder.Length());
}
}  // namespace

// Tabs stay as they are, and backslashes are not doubled, so a shown \n may also have been a
// backslash and an n in the text. C1 controls are escaped only in their two-byte UTF-8 form: c2 85
// is, a lone 85 is not.
TEST(LineBuilder, EscapesWhatCouldEndALineOrDriveATerminal) {
  struct Case {
    const char* label;
    std::string text;
    std::string shown;
  } const cases[] = {
      {"newline", "ok\n41\t06:59:59.999\t[#Emergency", "ok\\n41\t06:59:59.999\t[#Emergency"},
      {"carriage return", "a\rb", "a\\rb"},
      {"CRLF", "\r\n", "\\r\\n"},
      {"escape sequence", "\x1b[2J\x1b]0;title\a", "\\x1b[2J\\x1b]0;title\\x07"},
      {"other C0 controls", std::string("\x01\x08\x0b\x0c\x1f", 5), "\\x01\\x08\\x0b\\x0c\\x1f"},
      {"DEL", "x\x7fy", "x\\x7fy"},
      {"C1 controls in UTF-8", "\xc2\x85|\xc2\x9b|\xc2\x80", "\\xc2\\x85|\\xc2\\x9b|\\xc2\\x80"},
      {"tab", "a\tb", "a\tb"},
      {"backslashes", "C:\\new\\x1b\\", "C:\\new\\x1b\\"},
      {"UTF-8 beside C1", "\xc2\xa0\xc3\xa9\xe2\x80\xa8", "\xc2\xa0\xc3\xa9\xe2\x80\xa8"},
      {"bytes that are not UTF-8", "\x85\x9b\xff\xc2", "\x85\x9b\xff\xc2"},
      {"plain", "100% of %s", "100% of %s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Escaped(c.text), c.shown);
    // The length worked out in advance must agree with what AppendEscaped really writes.
    EXPECT_EQ(EscapedLength(c.text.data(), c.text.size()), c.shown.size());
  }
  // A bounded line is cut as ever: escapes count at their shown length.
  EXPECT_EQ(Escaped("ab\ncd", 5), "ab\\nc");
}

// The scan goes sixteen bytes at a time: what is to be escaped is found at every offset,
// after a tab, and as a C1 control split across two blocks; what is not, is not.
TEST(LineBuilder, ScanFindsTheFirstByteToEscapeAtEveryOffset) {
  constexpr size_t kNone = std::string::npos;
  struct Case {
    std::string inserted;
    // For "\t\r" this is 1, because the tab is passed over; put in at 5, the pair must be found at
    // 6.
    size_t escapeAt;  // within inserted
  } const cases[] = {{"\n", 0},       {"\x7f", 0},         {"\x1b", 0},
                     {"\xc2\x85", 0}, {"\t\r", 1},         {"\t", kNone},
                     {"\xc2", kNone}, {"\xc2\xa0", kNone}, {"\xff\x9b", kNone}};
  for (const Case& c : cases) {
    // Forty bytes make two full blocks and a rest of eight. With c2 85 put in at 15, the first
    // byte ends one block and the second begins the next.
    for (size_t length = c.inserted.size(); length <= 40; ++length) {
      for (size_t at = 0; at + c.inserted.size() <= length; ++at) {
        std::string text(length, 'a');
        text.replace(at, c.inserted.size(), c.inserted);
        SCOPED_TRACE(testing::Message() << "length " << length << " at " << at);
        // When there is nothing to escape, the result is the length of the text.
        EXPECT_EQ(FindByteToEscape(text.data(), text.size()),
                  c.escapeAt == kNone ? length : at + c.escapeAt);
      }
    }
  }
}
