// The RFC 5424 datagram's bytes, without a socket: fields, escaping, sanitising and cuts.
#include <gtest/gtest.h>

#include <string>

#include "eventsvc/MessageBytes.h"
#include "eventsvc/SyslogMessage.h"

using eventsvc::CSyslogMessage;
using eventsvc::EventContext;
using eventsvc::EventFields;

namespace {

std::string Format(const EventFields& event, const char* host = "host1",
                   const FILETIME& time = kEventTime) {
  return Joined(CSyslogMessage(event, EventContext{host, 4242, time, 0}).Pieces());
}

TEST(SyslogMessage, HasEveryFieldInOrder) {
  EXPECT_EQ(Format({1, "Billing", "netio", "connected", "[#Notice   Billing(netio)]", 4243,
                    "src/net\"io\".cpp", 42, "Connect"}),
            "<13>1 2006-03-02T14:03:07.123456Z host1 Billing 4242 - [orvane@32473 "
            "module=\"netio\" level=\"30\" severity=\"5\" tid=\"4243\" "
            "file=\"src/net\\\"io\\\".cpp\" line=\"42\" function=\"Connect\" "
            "header=\"[#Notice   Billing(netio)\\]\"] connected");
  // Without a thread or a place, their parameters are left out.
  EXPECT_EQ(Format({1, "Billing", "netio", "connected", "[#Notice   Billing(netio)]"}),
            "<13>1 2006-03-02T14:03:07.123456Z host1 Billing 4242 - [orvane@32473 "
            "module=\"netio\" level=\"30\" severity=\"5\" header=\"[#Notice   Billing(netio)\\]\"] "
            "connected");
}

// The structured data's severity is syslog's, the one in PRI: the event severity's when the
// header names no level.
TEST(SyslogMessage, SeverityGivesThePriorityOfFacilityUserAndTheSameSeverity) {
  const struct {
    int severity;
    const char* priority;
    const char* syslogSeverity;
  } cases[] = {{0, "<14>", "6"}, {1, "<12>", "4"}, {2, "<11>", "3"},
               {3, "<10>", "2"}, {4, "<10>", "2"}, {-1, "<10>", "2"}};
  for (const auto& c : cases) {
    const std::string datagram = Format({c.severity, "a", "m", "t", "h"});
    EXPECT_EQ(datagram.substr(0, 4), c.priority) << c.severity;
    EXPECT_NE(datagram.find(std::string(" severity=\"") + c.syslogSeverity + "\""),
              std::string::npos)
        << datagram;
  }
}

// The level, and the severity with it, come from the header when it names one; otherwise
// the event severity (0 here) gives the severity.
TEST(SyslogMessage, LevelComesFromTheHeaderWhenItNamesOne) {
  const struct {
    const char* header;
    const char* level;  // the parameters, or the severity alone for none
  } cases[] = {
      {"[#Emergency Billing(netio)]", " level=\"5\" severity=\"0\""},
      {"[#Debug_3  Billing(netio) (1a2c)]", " level=\"42\" severity=\"7\""},
      {"[#Level_43 Billing(netio)]", " level=\"43\" severity=\"7\""},
      {"[#None     Billing(netio)]", " severity=\"6\""},
      {"[#Level_35 Billing(netio)]", " severity=\"6\""},  // 35 is #Info: not the logger's spelling
      {"[#Bogus Billing(netio)]", " severity=\"6\""},
      {"no header at all", " severity=\"6\""},
  };
  for (const auto& c : cases) {
    const std::string datagram = Format({0, "a", "m", "t", c.header});
    EXPECT_NE(datagram.find(std::string("module=\"m\"") + c.level + " header="), std::string::npos)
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

TEST(SyslogMessage, NullStrings) {
  EXPECT_EQ(Format({0, nullptr, nullptr, nullptr, nullptr}, "-"),
            "<14>1 2006-03-02T14:03:07.123456Z - - 4242 - [orvane@32473 module=\"\" "
            "severity=\"6\" header=\"\"]");
}

TEST(SyslogMessage, ParameterValuesEscapeQuoteBackslashAndBracket) {
  const std::string datagram =
      Format({2, "a", "m\"o\\d]u[le", "text \"]\\ stays", "[#Error    a(m]) (1a)]"});
  EXPECT_NE(datagram.find("module=\"m\\\"o\\\\d\\]u[le\""), std::string::npos) << datagram;
  EXPECT_NE(datagram.find("header=\"[#Error    a(m\\]) (1a)\\]\"]"), std::string::npos) << datagram;
  // The message itself is not structured data: it goes out as given.
  EXPECT_EQ(datagram.substr(datagram.size() - 16), "] text \"]\\ stays");
}

// Structured data must be UTF-8: what is not becomes \xNN, whose backslash is then escaped
// as any other. Control characters go the same way; a tab stays.
TEST(SyslogMessage, ParameterValuesAreValidUtf8) {
  const std::string datagram =
      Format({0, "a", "caf\xe9 \xc3\xa9\tx\ny\x1b", "t", "[#Info     a(caf\xe9)]"});
  EXPECT_NE(datagram.find("module=\"caf\\\\xe9 \xc3\xa9\tx\\\\x0ay\\\\x1b\""), std::string::npos)
      << datagram;
  EXPECT_NE(datagram.find("header=\"[#Info     a(caf\\\\xe9)\\]\""), std::string::npos) << datagram;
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
  const CSyslogMessage whole({0, "a", "m", medium.c_str(), "h"},
                             EventContext{"host1", 1, kEventTime, 0});
  ASSERT_EQ(whole.Pieces().Count(), 2u);
  // Sent from the caller's memory, not copied.
  EXPECT_EQ(whole.Pieces().Pieces()[1].iov_base, medium.c_str());
  EXPECT_EQ(whole.Pieces().Pieces()[1].iov_len, medium.size());

  // Three-byte characters across the limit: the cut falls between two of them.
  std::string huge;
  while (huge.size() < CSyslogMessage::kMaxDatagram + 10) huge += "\xe2\x82\xac";
  const CSyslogMessage cut({0, "a", "m", huge.c_str(), "h"},
                           EventContext{"host1", 1, kEventTime, 0});
  const size_t total = cut.Pieces().Bytes();
  EXPECT_LE(total, CSyslogMessage::kMaxDatagram);
  EXPECT_GT(total, CSyslogMessage::kMaxDatagram - 3);
  EXPECT_EQ(cut.Pieces().Pieces()[1].iov_len % 3, 0u);
}

TEST(SyslogMessage, TextIsValidUtf8AndOneMessage) {
  EXPECT_EQ(Format({0, "a", "m", "line 1\nline 2\r\xff\xc3", "h"}),
            "<14>1 2006-03-02T14:03:07.123456Z host1 a 4242 - [orvane@32473 module=\"m\" "
            "severity=\"6\" header=\"h\"] line 1\nline 2\\x0d\\xff\\xc3");
}

}  // namespace
