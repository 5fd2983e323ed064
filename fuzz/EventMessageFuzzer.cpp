// The event service's three message forms on random events: severity, application, module,
// text and header of any bytes. Invariants: every form is valid UTF-8 with no control
// character but tab (and newline, in the text only); each kept or escaped byte is what a
// plain UTF-8 decoder says; journald's entry holds exactly its own fields, whatever the
// names say; the syslog forms stay within their datagram.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "eventsvc/JournalMessage.h"
#include "eventsvc/Rfc3164Message.h"
#include "eventsvc/SealedMemoryFile.h"
#include "eventsvc/SyslogMessage.h"
#include "support/JournalFields.h"

using namespace eventsvc;

namespace {

std::string Joined(const CPieceList& pieces) {
  std::string bytes;
  for (size_t i = 0; i < pieces.Count(); ++i) {
    bytes.append(static_cast<const char*>(pieces.Pieces()[i].iov_base), pieces.Pieces()[i].iov_len);
  }
  return bytes;
}

// The code point of a minimal, non-surrogate UTF-8 sequence at text[at], decoded the
// long way; -1 when the bytes there are no such sequence.
long DecodedAt(const std::string& text, size_t at, size_t* length) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t n = lead < 0x80         ? 1
             : (lead >> 5) == 6  ? 2
             : (lead >> 4) == 14 ? 3
             : (lead >> 3) == 30 ? 4
                                 : 0;
  if (n == 0 || at + n > text.size()) return -1;
  long point = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[at + i]);
    if ((c & 0xC0) != 0x80) return -1;
    point = point << 6 | (c & 0x3F);
  }
  const long minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < minimum[n] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return -1;
  *length = n;
  return point;
}

bool IsControl(long point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

// What the service must make of text: characters kept, every other byte as \xNN.
std::string Reference(const std::string& text, bool keepNewline) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    const long point = DecodedAt(text, at, &length);
    const bool kept =
        point >= 0 && (!IsControl(point) || point == '\t' || (point == '\n' && keepNewline));
    if (kept) {
      out.append(text, at, length);
      at += length;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[at]));
      out += escape;
      ++at;
    }
  }
  return out;
}

void CheckClean(const std::string& bytes, bool newlineAllowed, const char* what) {
  FUZZ_CHECK(Reference(bytes, newlineAllowed) == bytes, "%s is not clean UTF-8", what);
}

std::string Prefix(const std::string& text, size_t maxBytes) {
  // The longest prefix of whole characters (an escaped byte is one) within maxBytes.
  size_t end = 0;
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    if (DecodedAt(text, at, &length) < 0) length = 1;
    if (at + length > maxBytes) break;
    at += length;
    end = at;
  }
  return text.substr(0, end);
}

void CheckJournal(const EventFields& event, const std::string& text, const std::string& module) {
  CJournalMessage message(event);
  std::string entry;
  if (message.Complete()) {
    entry = Joined(message.Pieces());
  } else {
    CSealedMemoryFile file;
    FUZZ_CHECK(message.WriteTo(file), "the entry could not be written to a file");
    char buffer[65536];
    lseek(file.Descriptor(), 0, SEEK_SET);
    ssize_t n;
    while ((n = read(file.Descriptor(), buffer, sizeof buffer)) > 0)
      entry.append(buffer, static_cast<size_t>(n));
  }
  FUZZ_CHECK(entry.size() == message.Size(), "entry of %zu bytes, announced %zu", entry.size(),
             message.Size());
  size_t at = 0;
  const JournalFields fields = ReadJournalFields(entry, &at);
  FUZZ_CHECK(at == entry.size(), "the entry does not parse");
  static const char* const kOrder[] = {
      "PRIORITY",      "SYSLOG_FACILITY", "SYSLOG_IDENTIFIER", "TID",
      "ORVANE_MODULE", "ORVANE_LEVEL",    "ORVANE_LEVEL_NAME", "ORVANE_HEADER",
      "CODE_FILE",     "CODE_LINE",       "CODE_FUNC",         "MESSAGE"};
  size_t next = 0;
  for (const auto& [name, value] : fields) {
    while (next < std::size(kOrder) && name != kOrder[next]) ++next;
    FUZZ_CHECK(next < std::size(kOrder), "field %s is not one of the entry's own, or out of order",
               name.c_str());
    CheckClean(value, name == "MESSAGE", name.c_str());
    if (name == "MESSAGE")
      FUZZ_CHECK(value == Reference(text, true), "MESSAGE is not the escaped text");
    if (name == "ORVANE_MODULE") {
      FUZZ_CHECK(value == Reference(Prefix(module, CJournalMessage::kMaxName), false),
                 "module differs");
    }
  }
  FUZZ_CHECK(!fields.empty() && fields.back().first == "MESSAGE", "no MESSAGE last");
}

}  // namespace

// The input: a severity byte, then application, module, text, header, the file and the
// function of the place in the source, each ended by a NUL byte (the last by the end).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int severity = static_cast<int8_t>(data[0]);
  std::vector<std::string> parts(6);
  size_t part = 0;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      if (++part == parts.size()) break;
      continue;
    }
    parts[part] += static_cast<char>(data[i]);
  }
  const std::string &application = parts[0], &module = parts[1], &text = parts[2],
                    &header = parts[3], &file = parts[4], &function = parts[5];
  const EventFields event = {severity,     application.c_str(), module.c_str(),
                             text.c_str(), header.c_str(),      4243,
                             file.c_str(), severity * 1000,     function.c_str()};
  const EventContext context = {"host", 4242, {0x12345678, 0x01D00000}, -3600};

  const std::string rfc5424 = Joined(CSyslogMessage(event, context).Pieces());
  FUZZ_CHECK(rfc5424.size() <= CSyslogMessage::kMaxDatagram, "RFC 5424 datagram of %zu bytes",
             rfc5424.size());
  CheckClean(rfc5424, true, "the RFC 5424 datagram");
  const size_t structuredDataEnd = rfc5424.find("\"]");
  FUZZ_CHECK(structuredDataEnd != std::string::npos, "no end of structured data");
  FUZZ_CHECK(rfc5424.find('\n') == std::string::npos || rfc5424.find('\n') > structuredDataEnd,
             "a newline before the message");

  const CRfc3164Message rfc3164Message(event, context);
  const std::string rfc3164 = Joined(rfc3164Message.Pieces());
  FUZZ_CHECK(rfc3164.size() <= CRfc3164Message::kMaxDatagram, "RFC 3164 datagram of %zu bytes",
             rfc3164.size());
  CheckClean(rfc3164, true, "the RFC 3164 datagram");
  const iovec& headPiece = rfc3164Message.Pieces().Pieces()[0];
  const std::string head(static_cast<const char*>(headPiece.iov_base), headPiece.iov_len);
  FUZZ_CHECK(head.find('\n') == std::string::npos, "a newline in the tag or the header");

  CheckJournal(event, text, module);
  return 0;
}
