#include "eventsvc/SyslogMessage.h"

#include <cstring>

#include "eventsvc/HeadBuilder.h"
#include "eventsvc/HeaderLevel.h"
#include "eventsvc/Utf8Text.h"

namespace eventsvc {

namespace {

static_assert(CSyslogMessage::kMaxDatagram > 8192, "room for the text after the head");

const char kStructuredDataId[] = "orvane@32473";

void AppendParam(CHeadBuilder& head, const char* name, const char* value) {
  head.Append(' ');
  head.Append(name);
  head.Append("=\"", 2);
  head.AppendEscaped(value, CSyslogMessage::kMaxParamValue, true);
  head.Append('"');
}

void AppendNumberParam(CHeadBuilder& head, const char* name, uint64_t value) {
  head.Append(' ');
  head.Append(name);
  head.Append("=\"", 2);
  head.AppendUnsigned(value);
  head.Append('"');
}

}  // namespace

CSyslogMessage::CSyslogMessage(const EventFields& event, const EventContext& context) {
  const CHeaderLevel level(event.header);
  const int severity = SyslogSeverity(level.Number(), event.severity);
  CHeadBuilder head(m_head, kHeadCapacity);
  head.Append('<');
  head.AppendUnsigned(static_cast<uint64_t>(kFacilityUser) * 8 + static_cast<uint64_t>(severity));
  head.Append(">1 ", 3);
  head.AppendRfc3339(context.time);
  head.Append(' ');
  head.Append(OrEmpty(context.hostName));
  head.Append(' ');
  head.AppendName(OrEmpty(event.application), kMaxAppName);
  head.Append(' ');
  head.AppendUnsigned(context.processId);
  head.Append(" - [", 4);
  head.Append(kStructuredDataId);
  AppendParam(head, "module", OrEmpty(event.module));
  if (level.Number() > 0) AppendNumberParam(head, "level", static_cast<uint64_t>(level.Number()));
  AppendNumberParam(head, "severity", static_cast<uint64_t>(severity));
  if (event.threadId != 0) AppendNumberParam(head, "tid", event.threadId);
  if (OrEmpty(event.codeFile)[0] != '\0') AppendParam(head, "file", event.codeFile);
  if (event.codeLine > 0) AppendNumberParam(head, "line", static_cast<uint64_t>(event.codeLine));
  if (OrEmpty(event.codeFunction)[0] != '\0') AppendParam(head, "function", event.codeFunction);
  AppendParam(head, "header", OrEmpty(event.header));
  head.Append(']');

  const char* text = OrEmpty(event.text);
  const size_t textLength = std::strlen(text);
  if (textLength > 0) head.Append(' ');
  m_pieces.Add(m_head, head.Length());
  CUtf8Text escaped(text, textLength, true);
  escaped.AddPieces(m_pieces, m_pieces.Room(), kMaxDatagram - head.Length());
}

}  // namespace eventsvc
