// The datagram's bytes, without a socket: fields, escaping, sanitising and cuts.
#include <gtest/gtest.h>

#include <string>

#include "eventsvc/SyslogMessage.h"

using eventsvc::CSyslogMessage;
using eventsvc::EventFields;

namespace {

FILETIME FileTime(uint64_t ticks) {
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// 2006-03-02T14:03:07.123456Z
const FILETIME kTime = FileTime(127857817870000000ULL + 1234560);

std::string Datagram(const CSyslogMessage& message) {
  return std::string(message.Head(), message.HeadLength()) +
         std::string(message.Text(), message.TextLength());
}

std::string Format(const EventFields& event, const char* host = "host1",
                   const FILETIME& time = kTime) {
  return Datagram(CSyslogMessage(event, host, 4242, time));
}

TEST(SyslogMessage, HasEveryFieldInOrder) {
  EXPECT_EQ(Format({1, "Billing", "netio", "connected", "[#Notice   Billing(netio)]"}),
            "<12>1 2006-03-02T14:03:07.123456Z host1 Billing 4242 - [orvane@32473 "
            "module=\"netio\" severity=\"1\" header=\"[#Notice   Billing(netio)\\]\"] connected");
}

TEST(SyslogMessage, SeverityGivesThePriorityOfFacilityUser) {
  const struct {
    int severity;
    const char* priority;
  } cases[] = {{0, "<14>"}, {1, "<12>"}, {2, "<11>"}, {3, "<10>"}, {4, "<10>"}, {-1, "<10>"}};
  for (const auto& c : cases) {
    const std::string datagram = Format({c.severity, "a", "m", "t", "h"});
    EXPECT_EQ(datagram.substr(0, 4), c.priority) << c.severity;
    EXPECT_NE(datagram.find(" severity=\"" + std::to_string(c.severity) + "\""), std::string::npos)
        << datagram;
  }
}

TEST(SyslogMessage, TimestampIsUtcCalendarTime) {
  const struct {
    uint64_t ticks;
    const char* text;
  } cases[] = {
      {133537247990000000ULL + 9999990, "2024-02-29T23:59:59.999999Z"},
      {116444736000000000ULL, "1970-01-01T00:00:00.000000Z"},
      {116444736000000000ULL + 864000000000ULL * 365, "1971-01-01T00:00:00.000000Z"},
  };
  for (const auto& c : cases) {
    const std::string datagram = Format({0, "a", "m", "t", "h"}, "h", FileTime(c.ticks));
    EXPECT_EQ(datagram.substr(6, 27), c.text);
  }
}

TEST(SyslogMessage, AppNameIsPrintableAsciiOfAtMost48) {
  const std::string long49(49, 'x');
  const struct {
    std::string application;
    std::string appName;
  } cases[] = {
      {"", "-"},
      {"Billing Service", "Billing_Service"},
      {"caf\xc3\xa9\t1", "caf___1"},
      {long49, std::string(48, 'x')},
  };
  for (const auto& c : cases) {
    const std::string datagram = Format({0, c.application.c_str(), "m", "t", "h"});
    EXPECT_NE(datagram.find(" host1 " + c.appName + " 4242 "), std::string::npos) << datagram;
  }
}

TEST(SyslogMessage, NilHostNameAndNullStrings) {
  EXPECT_EQ(Format({0, nullptr, nullptr, nullptr, nullptr}, ""),
            "<14>1 2006-03-02T14:03:07.123456Z - - 4242 - [orvane@32473 module=\"\" "
            "severity=\"0\" header=\"\"]");
}

TEST(SyslogMessage, ParameterValuesEscapeQuoteBackslashAndBracket) {
  const std::string datagram =
      Format({2, "a", "m\"o\\d]u[le", "text \"]\\ stays", "[#Error    a(m]) (1a)]"});
  EXPECT_NE(datagram.find("module=\"m\\\"o\\\\d\\]u[le\""), std::string::npos) << datagram;
  EXPECT_NE(datagram.find("header=\"[#Error    a(m\\]) (1a)\\]\"]"), std::string::npos) << datagram;
  // The message itself is not structured data: it goes out as given.
  EXPECT_EQ(datagram.substr(datagram.size() - 16), "] text \"]\\ stays");
}

TEST(SyslogMessage, ParameterValuesAreCutAt255BytesOnACharacterBoundary) {
  // 254 ASCII bytes then a two-byte character: byte 255 would split it.
  const std::string module = std::string(254, 'm') + "\xc3\xa9" + "tail";
  const std::string header = std::string(300, ']');
  const std::string datagram = Format({0, "a", module.c_str(), "t", header.c_str()});
  EXPECT_NE(datagram.find("module=\"" + std::string(254, 'm') + "\" "), std::string::npos);
  std::string escaped;
  for (int i = 0; i < 255; ++i) escaped += "\\]";
  EXPECT_NE(datagram.find("header=\"" + escaped + "\"]"), std::string::npos);
}

TEST(SyslogMessage, TextIsSentWholeUpToTheDatagramLimit) {
  const std::string medium(20000, 't');
  const CSyslogMessage whole({0, "a", "m", medium.c_str(), "h"}, "host1", 1, kTime);
  EXPECT_EQ(whole.Text(), medium.c_str());  // sent from the caller's memory, not copied
  EXPECT_EQ(whole.TextLength(), medium.size());

  // Three-byte characters across the limit: the cut falls between two of them.
  std::string huge;
  while (huge.size() < CSyslogMessage::kMaxDatagram + 10) huge += "\xe2\x82\xac";
  const CSyslogMessage cut({0, "a", "m", huge.c_str(), "h"}, "host1", 1, kTime);
  const size_t total = cut.HeadLength() + cut.TextLength();
  EXPECT_LE(total, CSyslogMessage::kMaxDatagram);
  EXPECT_GT(total, CSyslogMessage::kMaxDatagram - 3);
  EXPECT_EQ(cut.TextLength() % 3, 0u);
}

}  // namespace
