// Texts made valid UTF-8 without copies: what is escaped, what is kept, where cuts fall.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "eventsvc/MessageBytes.h"
#include "eventsvc/Utf8Text.h"

using eventsvc::CPieceList;
using eventsvc::CUtf8Text;

namespace {

// The whole text through as many lists as it takes.
std::string Escaped(const std::string& text, bool keepNewline = true) {
  CUtf8Text escaped(text.data(), text.size(), keepNewline);
  std::string out;
  while (!escaped.Done()) {
    CPieceList pieces;
    escaped.AddPieces(pieces, pieces.Room(), SIZE_MAX);
    out += Joined(pieces);
  }
  EXPECT_EQ(out.size(), CUtf8Text(text.data(), text.size(), keepNewline).EscapedLength()) << out;
  return out;
}

TEST(Utf8Text, KeepsValidUtf8AndEscapesEverythingElse) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"", ""},
      {"plain text, ~!", "plain text, ~!"},
      {"tab\tand\nnewline", "tab\tand\nnewline"},
      {"\x01\x1b[31m\r\x7f", "\\x01\\x1b[31m\\x0d\\x7f"},
      {"\xc3\xa9 \xe2\x82\xac \xf0\x90\x8d\x88 \xc2\xa0",
       "\xc3\xa9 \xe2\x82\xac \xf0\x90\x8d\x88 \xc2\xa0"},
      {"C1 \xc2\x85", "C1 \\xc2\\x85"},  // a control, though valid
      {"\xc0\xaf \xe0\x80\xaf \xf0\x80\x80\xaf",
       "\\xc0\\xaf \\xe0\\x80\\xaf \\xf0\\x80\\x80\\xaf"},  // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                  // a surrogate
      {"\xf4\x8f\xbf\xbf \xf4\x90\x80\x80",
       "\xf4\x8f\xbf\xbf \\xf4\\x90\\x80\\x80"},  // U+10FFFF, beyond
      {"caf\xe9 au lait", "caf\\xe9 au lait"},    // Latin-1
      {"\x80 stray, cut short \xe2\x82", "\\x80 stray, cut short \\xe2\\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.text), c.escaped) << c.text;
  EXPECT_EQ(Escaped("a name\nwith a newline", false), "a name\\x0awith a newline");
}

// Eight bytes at a time in the common case: a byte to escape is found at any place.
TEST(Utf8Text, FindsALoneByteToEscapeAtEveryOffset) {
  for (int byte = 1; byte < 256; ++byte) {
    const bool kept = (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\n';
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    for (size_t at = 0; at < 17; ++at) {
      std::string text(24, 'a');
      text[at] = static_cast<char>(byte);
      std::string expected = text;
      if (!kept) expected.replace(at, 1, hex);
      ASSERT_EQ(Escaped(text), expected) << "byte " << byte << " at " << at;
    }
  }
}

TEST(Utf8Text, AByteCutFallsBetweenCharacters) {
  const std::string text =
      "ab\xe2\x82\xac\xff"
      "cd";
  const struct {
    size_t maxBytes;
    const char* first;
  } cases[] = {{1, "a"},
               {2, "ab"},
               {4, "ab"},
               {5, "ab\xe2\x82\xac"},
               {8, "ab\xe2\x82\xac"},
               {9, "ab\xe2\x82\xac\\xff"},
               {10,
                "ab\xe2\x82\xac\\xff"
                "c"}};
  for (const auto& c : cases) {
    CUtf8Text escaped(text.data(), text.size(), true);
    CPieceList pieces;
    const size_t added = escaped.AddPieces(pieces, pieces.Room(), c.maxBytes);
    EXPECT_EQ(Joined(pieces), c.first) << c.maxBytes;
    EXPECT_EQ(added, pieces.Bytes());
    EXPECT_FALSE(escaped.Done());
  }
}

// A text with more bytes to escape than one list has pieces goes on where it stopped.
TEST(Utf8Text, APieceBudgetStopsAndResumesWithoutLoss) {
  std::string text, expected;
  for (int i = 0; i < 300; ++i) {
    text += "\xe9t";
    expected += "\\xe9t";
  }
  CUtf8Text escaped(text.data(), text.size(), true);
  CPieceList first;
  escaped.AddPieces(first, 10, SIZE_MAX);
  EXPECT_EQ(first.Count(), 10u);
  EXPECT_EQ(Joined(first), expected.substr(0, 5 * 5));
  EXPECT_FALSE(escaped.Done());
  std::string rest;
  while (!escaped.Done()) {
    CPieceList more;
    escaped.AddPieces(more, more.Room(), SIZE_MAX);
    rest += Joined(more);
  }
  EXPECT_EQ(Joined(first) + rest, expected);
}

TEST(Utf8Text, ValidTextIsOnePieceOfTheCallersMemory) {
  const std::string text(5000, 'x');
  CUtf8Text escaped(text.data(), text.size(), true);
  CPieceList pieces;
  escaped.AddPieces(pieces, pieces.Room(), SIZE_MAX);
  ASSERT_EQ(pieces.Count(), 1u);
  EXPECT_EQ(pieces.Pieces()[0].iov_base, text.data());
  EXPECT_TRUE(escaped.Done());
}

}  // namespace
