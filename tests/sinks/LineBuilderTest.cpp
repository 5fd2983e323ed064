#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "SinkTestSupport.h"
#include "sinks/LineBuilder.h"
#include "sinks/LocalTimeCache.h"

namespace {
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

TEST(LineBuilder, TimeOfDayTruncatesMicrosecondsToMilliseconds) {
  struct Case {
    LocalTimeFields time;
    const char* expected;
  } const cases[] = {
      {Time(9, 5, 0, 999999), "09:05:00.999"}, {Time(14, 3, 7, 42000), "14:03:07.042"},
      {Time(0, 0, 0, 0), "00:00:00.000"},      {Time(23, 59, 59, 999), "23:59:59.000"},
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
  EXPECT_EQ(std::string(builder.Data(), builder.Length()), "02/03/2006 14:03:07: ");
}

TEST(LineBuilder, NumbersMatchPrintf) {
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
    char buffer[7];
    CLineBuilder builder(buffer, sizeof buffer, [](void* into, const char* data, size_t length) {
      static_cast<std::string*>(into)->append(data, length);
    }, &written);
    for (int i = 0; i < 50; ++i) {
      builder.Append("item");
      builder.AppendDecimal(i);
      builder.AppendPadded(",", 3);
      expected += "item" + std::to_string(i) + ",  ";
    }
    builder.Flush();
  }
  EXPECT_EQ(written, expected);
}
