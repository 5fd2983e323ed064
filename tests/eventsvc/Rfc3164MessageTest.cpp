// The RFC 3164 datagram's bytes: what syslog(3) would send, with the header before the text.
#include <gtest/gtest.h>

#include <string>

#include "eventsvc/MessageBytes.h"
#include "eventsvc/Rfc3164Message.h"

using eventsvc::CRfc3164Message;
using eventsvc::EventContext;
using eventsvc::EventFields;

namespace {

std::string Format(const EventFields& event, int32_t utcOffsetSeconds = 0,
                   const FILETIME& time = kEventTime) {
  return Joined(
      CRfc3164Message(event, EventContext{"host1", 4242, time, utcOffsetSeconds}).Pieces());
}

TEST(Rfc3164Message, IsPriorityTimeTagPidHeaderAndText) {
  EXPECT_EQ(Format({2, "Billing", "netio", "gateway unreachable", "[#Error    Billing(netio)]"}),
            "<11>Mar  2 14:03:07 Billing[4242]: [#Error    Billing(netio)] gateway unreachable");
  EXPECT_EQ(Format({0, nullptr, nullptr, nullptr, nullptr}), "<14>Mar  2 14:03:07 -[4242]:");
  // The level that the header names gives the severity: #Emergency is 0, and a header
  // without a level leaves it to the event severity (3: critical).
  EXPECT_EQ(Format({3, "a", "m", "", "[#Emergency a(m)]"}),
            "<8>Mar  2 14:03:07 a[4242]: [#Emergency a(m)]");
  EXPECT_EQ(Format({3, "a", "m", "t", "[a(m)]"}), "<10>Mar  2 14:03:07 a[4242]: [a(m)] t");
}

TEST(Rfc3164Message, TimeIsLocalAtTheGivenOffset) {
  const struct {
    int32_t offset;
    const char* time;
  } cases[] = {{0, "Mar  2 14:03:07"},
               {3600, "Mar  2 15:03:07"},
               {-15 * 3600, "Mar  1 23:03:07"},
               {10 * 3600, "Mar  3 00:03:07"}};
  for (const auto& c : cases)
    EXPECT_EQ(Format({0, "a", "m", "t", "h"}, c.offset).substr(4, 15), c.time);
  // 1970-01-01 00:00:00 UTC, an hour west: the last day of 1969.
  EXPECT_EQ(Format({0, "a", "m", "t", "h"}, -3600, FileTime(116444736000000000ULL)).substr(4, 15),
            "Dec 31 23:00:00");
}

// The tag is what rsyslog takes as $programname and journald as SYSLOG_IDENTIFIER: nothing
// in it may end it early or open a process id.
TEST(Rfc3164Message, TagIsTheApplicationWithoutWhatEndsATag) {
  const struct {
    const char* application;
    const char* tag;
  } cases[] = {{"Billing Service", "Billing_Service"},
               {"a:b[c]/d", "a_b_c__d"},
               {"caf\xc3\xa9", "caf__"},
               {"", "-"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Format({0, c.application, "m", "t", "h"}).substr(20),
              std::string(c.tag) + "[4242]: h t");
  }
  EXPECT_EQ(Format({0, std::string(60, 'x').c_str(), "m", "t", "h"}).substr(20, 49),
            std::string(48, 'x') + "[");
}

TEST(Rfc3164Message, HeaderAndTextAreValidUtf8AndOneMessage) {
  EXPECT_EQ(Format({0, "a", "m", "two\nlines\x1b", "[#Info     a(caf\xe9)]"}),
            "<14>Mar  2 14:03:07 a[4242]: [#Info     a(caf\\xe9)] two\nlines\\x1b");
}

}  // namespace
