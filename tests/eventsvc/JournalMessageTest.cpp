// journald's native entry, field by field, and the same bytes through a sealed file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "eventsvc/JournalMessage.h"
#include "eventsvc/MessageBytes.h"
#include "eventsvc/SealedMemoryFile.h"
#include "support/JournalFields.h"

using eventsvc::CJournalMessage;
using eventsvc::CSealedMemoryFile;
using eventsvc::EventFields;

namespace {

using Fields = JournalFields;

// The protocol read back; a malformed entry fails the test.
Fields Parse(const std::string& entry) {
  size_t at = 0;
  const Fields fields = ReadJournalFields(entry, &at);
  EXPECT_EQ(at, entry.size()) << "malformed entry";
  return fields;
}

Fields FieldsOf(const EventFields& event) {
  const CJournalMessage message(event);
  EXPECT_TRUE(message.Complete());
  const std::string entry = Joined(message.Pieces());
  EXPECT_EQ(entry.size(), message.Size());
  return Parse(entry);
}

TEST(JournalMessage, HasPriorityIdentifierModuleLevelHeaderAndText) {
  EXPECT_EQ(FieldsOf({2, "Billing", "netio", "gateway unreachable", "[#Error    Billing(netio)]"}),
            (Fields{{"PRIORITY", "3"},
                    {"SYSLOG_FACILITY", "1"},
                    {"SYSLOG_IDENTIFIER", "Billing"},
                    {"ORVANE_MODULE", "netio"},
                    {"ORVANE_LEVEL", "20"},
                    {"ORVANE_LEVEL_NAME", "#Error"},
                    {"ORVANE_HEADER", "[#Error    Billing(netio)]"},
                    {"MESSAGE", "gateway unreachable"}}));
}

// The thread and the place in the source, when the writer knows them, as journald's own
// clients name them.
TEST(JournalMessage, CarriesTheThreadAndThePlaceInTheSource) {
  EXPECT_EQ(FieldsOf({1, "Billing", "netio", "slow", "[#Notice   Billing(netio)]", 4243,
                      "src/netio.cpp", 42, "Connect"}),
            (Fields{{"PRIORITY", "5"},
                    {"SYSLOG_FACILITY", "1"},
                    {"SYSLOG_IDENTIFIER", "Billing"},
                    {"TID", "4243"},
                    {"ORVANE_MODULE", "netio"},
                    {"ORVANE_LEVEL", "30"},
                    {"ORVANE_LEVEL_NAME", "#Notice"},
                    {"ORVANE_HEADER", "[#Notice   Billing(netio)]"},
                    {"CODE_FILE", "src/netio.cpp"},
                    {"CODE_LINE", "42"},
                    {"CODE_FUNC", "Connect"},
                    {"MESSAGE", "slow"}}));
  // A place is given in parts, each escaped like a name: a line break cannot add a field.
  EXPECT_EQ(FieldsOf({0, "a", "m", "t", "h", 7, "x\nPRIORITY=0", 0, ""}),
            (Fields{{"PRIORITY", "6"},
                    {"SYSLOG_FACILITY", "1"},
                    {"SYSLOG_IDENTIFIER", "a"},
                    {"TID", "7"},
                    {"ORVANE_MODULE", "m"},
                    {"ORVANE_HEADER", "h"},
                    {"CODE_FILE", "x\\x0aPRIORITY=0"},
                    {"MESSAGE", "t"}}));
}

std::string HeaderAt(int level) {
  static const std::pair<int, const char*> kNamed[] = {
      {5, "#Emergency"}, {10, "#Alert"}, {15, "#Critical"}, {20, "#Error"},   {25, "#Warning"},
      {30, "#Notice"},   {35, "#Info"},  {40, "#Debug_1"},  {41, "#Debug_2"}, {42, "#Debug_3"},
  };
  std::string name = "#Level_" + std::to_string(level);
  for (const auto& [number, named] : kNamed)
    if (number == level) name = named;
  return "[" + name + " Billing(netio)]";
}

// Priority is the level's as syslog names its severities; a level between two named ones
// takes the one below it, more severe. The event severity, whatever it is, gives way.
TEST(JournalMessage, PriorityFollowsTheLevelsName) {
  const struct {
    int level;
    const char* priority;
  } cases[] = {
      {1, "0"},  {4, "0"},  {5, "0"},  {9, "0"},  {10, "1"}, {14, "1"}, {15, "2"},
      {19, "2"}, {20, "3"}, {24, "3"}, {25, "4"}, {29, "4"}, {30, "5"}, {34, "5"},
      {35, "6"}, {39, "6"}, {40, "7"}, {41, "7"}, {42, "7"}, {43, "7"}, {45, "7"},
  };
  for (const auto& c : cases) {
    const std::string header = HeaderAt(c.level);
    for (int severity = 0; severity <= 3; ++severity)
      EXPECT_EQ(FieldsOf({severity, "a", "m", "t", header.c_str()})[0],
                (std::pair<std::string, std::string>("PRIORITY", c.priority)))
          << header << ", event severity " << severity;
  }
}

TEST(JournalMessage, EmptyNamesAndAnUnknownLevelGiveNoField) {
  EXPECT_EQ(FieldsOf({0, nullptr, "", nullptr, nullptr}),
            (Fields{{"PRIORITY", "6"}, {"SYSLOG_FACILITY", "1"}, {"MESSAGE", ""}}));
  EXPECT_EQ(FieldsOf({3, "a", "m", "t", "[#None     a(m)]"}),
            (Fields{{"PRIORITY", "2"},
                    {"SYSLOG_FACILITY", "1"},
                    {"SYSLOG_IDENTIFIER", "a"},
                    {"ORVANE_MODULE", "m"},
                    {"ORVANE_LEVEL_NAME", "#None"},
                    {"ORVANE_HEADER", "[#None     a(m)]"},
                    {"MESSAGE", "t"}}));
}

// A newline stays in the text (one entry of several lines) and is escaped in a name, so a
// name can never add a field of its own.
TEST(JournalMessage, ValuesAreValidUtf8AndNamesCannotAddFields) {
  const Fields fields = FieldsOf({0, "App\nPRIORITY=0", "caf\xe9", "two\nlines \xff\r", "h"});
  EXPECT_EQ(fields, (Fields{{"PRIORITY", "6"},
                            {"SYSLOG_FACILITY", "1"},
                            {"SYSLOG_IDENTIFIER", "App\\x0aPRIORITY=0"},
                            {"ORVANE_MODULE", "caf\\xe9"},
                            {"ORVANE_HEADER", "h"},
                            {"MESSAGE", "two\nlines \\xff\\x0d"}}));
}

TEST(JournalMessage, NamesAreCutAt255BytesAndTheTextNever) {
  const std::string module = std::string(254, 'm') + "\xc3\xa9";
  const std::string text(200000, 't');
  const Fields fields = FieldsOf({0, "a", module.c_str(), text.c_str(), "h"});
  EXPECT_EQ(fields[3],
            (std::pair<std::string, std::string>("ORVANE_MODULE", std::string(254, 'm'))));
  EXPECT_EQ(fields.back().second, text);
  // A control character across the cut goes with the cut, not half escaped.
  const std::string control = std::string(254, 'm') + "\xc2\x85";
  EXPECT_EQ(FieldsOf({0, "a", control.c_str(), "t", "h"})[3].second, std::string(254, 'm'));
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  ssize_t n;
  lseek(fd, 0, SEEK_SET);
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

// More bytes to escape than one list has pieces: only a file takes the entry, whole.
TEST(JournalMessage, AnEntryBeyondOneListIsWrittenWholeToASealedFile) {
  std::string text, expected;
  for (int i = 0; i < 1000; ++i) {
    text += "\xe9t";
    expected += "\\xe9t";
  }
  CJournalMessage message({0, "a", "m", text.c_str(), "h"});
  EXPECT_FALSE(message.Complete());
  CSealedMemoryFile file;
  ASSERT_TRUE(message.WriteTo(file));
  ASSERT_TRUE(file.Seal());
  const std::string entry = ReadAll(file.Descriptor());
  EXPECT_EQ(entry.size(), message.Size());
  EXPECT_EQ(Parse(entry).back(), (std::pair<std::string, std::string>("MESSAGE", expected)));
  // Sealed: journald may rely on the content staying as it is.
  EXPECT_EQ(write(file.Descriptor(), "x", 1), -1);
  EXPECT_EQ(ftruncate(file.Descriptor(), 0), -1);
}

}  // namespace
