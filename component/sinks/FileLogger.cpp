#include "sinks/FileLogger.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <ace/Time_Value.h>

#include <orvane/platform/acetime.h>
#include <orvane/platform/kernel.h>

#include "sinks/ControlEscape.h"
#include "sinks/LineBuilder.h"
#include "sinks/LineHeader.h"

namespace {
// Room in front of the body for "<number>\t<hh:mm:ss.mmm>\t", at most 11 + 1 + 12 + 1.
constexpr size_t kPrefixRoom = 32;
constexpr size_t kHeaderField = 30;
constexpr size_t kLineBuffer = 1024;

// A file opened before the buffer's lock, handed over under it; emptied there when it is the
// file open until then, whose queued lines go first.
struct OpenedFile {
  ORVANE_OUTPUT output;
  bool emptyOnHandover;
};

ORVANE_OUTPUT HandOver(void* context) {
  const OpenedFile* opened = static_cast<const OpenedFile*>(context);
  if (opened->emptyOnHandover && opened->output != ORVANE_NO_OUTPUT)
    OrvaneEmptyOutputFile(opened->output);
  return opened->output;
}

ORVANE_OUTPUT NoFile(void*) { return ORVANE_NO_OUTPUT; }

ACE_Time_Value TimeOfStamp(uint64_t stamp) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(stamp);
  time.dwHighDateTime = static_cast<DWORD>(stamp >> 32);
  return FileTimeToTimeValue(time);
}

// The text into out, which has room for its escapedLength bytes.
void CopyText(char* out, const char* text, size_t length, size_t escapedLength) {
  if (escapedLength == length) {
    std::copy_n(text, length, out);
    return;
  }
  CLineBuilder into(out, escapedLength);
  into.AppendEscaped(text, length);
}

}  // namespace

CFileLogger::CFileLogger(const CApplicationName& applicationName)
    : m_applicationName(applicationName) {
  m_buffer.SetBeforeWriteOut(&CFileLogger::ReopenBeforeWriteOut, this);
  m_clock.Now();  // a fatal signal's write-out converts no time of its own
}

CFileLogger::~CFileLogger() {
  const ORVANE_OUTPUT last = ReplaceOutput(&NoFile, nullptr);
  if (last != ORVANE_NO_OUTPUT) OrvaneCloseOutput(last);
}

// Every line staged so far goes to the old output first.
ORVANE_OUTPUT CFileLogger::ReplaceOutput(ORVANE_OUTPUT (*open)(void* context), void* context) {
  m_stage.LockMovedIn();
  const ORVANE_OUTPUT previous = m_buffer.ReplaceOutput(open, context);
  m_stage.Unlock();
  return previous;
}

HRESULT CFileLogger::Open(const char* path, bool truncate) {
  std::lock_guard<std::mutex> guard(m_pathLock);
  // Opened before the buffer's lock, which logging threads take, so that no open holds them
  // up. A file that is already the open one is emptied only after its queued lines are
  // written, so that a reopen with truncation starts from an empty file.
  const bool named = path != nullptr && *path != '\0';
  const ORVANE_OUTPUT current = m_buffer.Output();
  const bool reopensCurrent =
      named && truncate && current != ORVANE_NO_OUTPUT && OrvaneOutputIsNamedBy(current, path);
  OpenedFile opened{ORVANE_NO_OUTPUT, reopensCurrent};
  if (named) opened.output = OrvaneOpenOutputFile(path, truncate && !reopensCurrent ? TRUE : FALSE);
  m_openError.store(!named ? ENOENT : opened.output == ORVANE_NO_OUTPUT ? errno : 0);
  const ORVANE_OUTPUT previous = ReplaceOutput(&HandOver, &opened);
  if (previous != ORVANE_NO_OUTPUT) OrvaneCloseOutput(previous);
  if (!HasFile()) {
    m_path.clear();
    return E_FAIL;
  }
  m_path = path;
  return S_OK;
}

bool CFileLogger::HasFile() const { return m_buffer.Output() != ORVANE_NO_OUTPUT; }

int CFileLogger::OpenError() const { return m_openError.load(); }

bool CFileLogger::ReopenIfMoved() {
  std::unique_lock<std::mutex> guard(m_pathLock, std::try_to_lock);
  if (!guard.owns_lock() || m_path.empty()) return false;  // an Open under way decides
  const ORVANE_OUTPUT open = m_buffer.Output();
  if (open == ORVANE_NO_OUTPUT || OrvaneOutputIsNamedBy(open, m_path.c_str())) return false;
  // Opened before the switch: when the name cannot be opened, lines go on to the moved file.
  // Lines not yet written go to the new one, so that none is lost with a deleted file.
  const ORVANE_OUTPUT reopened = OrvaneOpenOutputFile(m_path.c_str(), FALSE);
  if (reopened == ORVANE_NO_OUTPUT) return false;
  OrvaneCloseOutput(m_buffer.SwapOutput(reopened));
  return true;
}

void CFileLogger::ReopenBeforeWriteOut(void* self) {
  static_cast<CFileLogger*>(self)->ReopenIfMoved();
}

void CFileLogger::BeforeFork() {
  m_pathLock.lock();
  m_stage.LockForFork();
  m_buffer.LockForFork();
}

void CFileLogger::AfterForkInParent() { UnlockAfterFork(false); }

void CFileLogger::AfterForkInChild() { UnlockAfterFork(true); }

void CFileLogger::UnlockAfterFork(bool inChild) {
  m_buffer.UnlockAfterFork(inChild);
  m_stage.UnlockAfterFork(inChild);
  m_pathLock.unlock();
}

void CFileLogger::WriteOutFromSignal() {
  m_stage.HoldForSignal();
  m_buffer.WriteOutFromSignal();
  if (m_buffer.Output() != ORVANE_NO_OUTPUT)
    m_stage.WriteOutFromSignal(&CFileLogger::WriteStagedFromSignal, this);
}

void CFileLogger::Write(const char* moduleName, int level, const char* text) {
  if (text == nullptr) text = "";
  // The header and, when it fits, the text are laid out before the lock: they do not
  // depend on the line's place in the file.
  char line[kLineBuffer];
  char* const bodyStart = line + kPrefixRoom;

  // The header is built in place, bounded to its 255 characters; the body goes on after it.
  CLineBuilder header(bodyStart, kMaxHeader);
  header.Append('[');
  AppendLevelSourceAndThread(header, LevelName(level), m_applicationName.Text(), moduleName);
  header.Append("] ", 2);

  CLineBuilder body(bodyStart, kLineBuffer - kPrefixRoom, header.Length());
  body.AppendPaddedTo(kHeaderField);
  body.Append(' ');

  const size_t rawLength = std::strlen(text);
  const size_t textLength = EscapedLength(text, rawLength);
  const bool textInside = textLength + 1 <= body.Remaining();
  if (textInside) {
    if (textLength == rawLength) {
      body.Append(text, rawLength);
    } else {
      body.AppendEscaped(text, rawLength);
    }
    body.Append('\n');
  }
  const size_t staged = body.Length() + (textInside ? 0 : textLength + 1);
  if (staged > CLineShard::kMaxLine || !m_buffer.HasChunks()) {
    WriteDirectly(bodyStart, body.Length(), textInside, text, rawLength, textLength);
    return;
  }
  // Whether a file is open is decided as the line is moved in: a change of file moves every
  // line staged before it first.
  m_stage.Stage(staged, [&](char* into) {
    std::memcpy(into, bodyStart, body.Length());
    if (textInside) return;
    CopyText(into + body.Length(), text, rawLength, textLength);  // ends in a newline, not a NUL
    into[body.Length() + textLength] = '\n';
  });
}

// A line too long for the stage goes into the buffer (or straight out) after every line
// staged before it, numbered and stamped there.
void CFileLogger::WriteDirectly(char* bodyStart, size_t bodyLength, bool textInside,
                                const char* text, size_t rawLength, size_t textLength) {
  m_stage.LockMovedIn();
  const size_t outsideLength = textInside ? 0 : textLength + 1;
  bool writeThrough = false;
  char* const out = m_buffer.BeginLine(kPrefixRoom + bodyLength + outsideLength, &writeThrough);
  if (out == nullptr && !writeThrough) {  // no file open: dropped, unnumbered
    m_buffer.EndLine(0);
  } else {
    const size_t prefixLength = PlacePrefix(bodyStart);
    const char* const start = bodyStart - prefixLength;
    const size_t length = prefixLength + bodyLength;
    if (writeThrough) {
      if (textInside) {
        m_buffer.WriteThrough(start, length);
      } else {
        WriteThroughWithText(start, length, text, rawLength, textLength);
      }
      m_buffer.EndLine(0);
    } else {
      std::memcpy(out, start, length);
      if (!textInside) {
        CopyText(out + length, text, rawLength, textLength);  // ends in a newline, not a NUL
        out[length + textLength] = '\n';
      }
      m_buffer.EndLine(length + outsideLength);
    }
  }
  m_stage.Unlock();
}

// Takes the line's number and time (the buffer locked) and writes "<number>\t<time>\t" just
// in front of the body; returns its length.
size_t CFileLogger::PlacePrefix(char* bodyStart) {
  char prefix[kPrefixRoom];
  const size_t length = FormatPrefix(prefix, m_clock.Now());
  std::memcpy(bodyStart - length, prefix, length);
  return length;
}

// "<number>\t<time>\t" into prefix, which has kPrefixRoom, with the line's number taken (the
// buffer locked); returns its length.
size_t CFileLogger::FormatPrefix(char* prefix, const LocalTimeFields& time) {
  char timeText[kTimeTextLength];
  CLineBuilder(timeText, sizeof timeText).AppendTimeOfDay(time);
  return FormatPrefix(prefix, timeText);
}

size_t CFileLogger::FormatPrefix(char* prefix, const char* timeText) {
  const int32_t number = static_cast<int32_t>(m_buffer.TakeLineNumber());
  CLineBuilder builder(prefix, kPrefixRoom);
  builder.AppendDecimal(number);
  builder.Append('\t');
  builder.Append(timeText, kTimeTextLength);
  builder.Append('\t');
  return builder.Length();
}

// The time of day of a staged line (the buffer locked), formatted once per millisecond: a
// move places hundreds of lines stamped within the same one.
const char* CFileLogger::TimeTextOf(uint64_t stamp) {
  const uint64_t millisecond = stamp / 10000;
  if (millisecond != m_timeTextMillisecond) {
    CLineBuilder(m_timeText, sizeof m_timeText).AppendTimeOfDay(m_clock.Fields(TimeOfStamp(stamp)));
    m_timeTextMillisecond = millisecond;
  }
  return m_timeText;
}

// A staged line, moved into the buffer (locked, and kept so) behind its number and time.
void CFileLogger::PlaceStaged(void* self, const CLineShard::Record& line) {
  CFileLogger& logger = *static_cast<CFileLogger*>(self);
  bool writeThrough = false;  // never: staged lines fit a chunk, and only with chunks
  char* const out = logger.m_buffer.BeginLockedLine(kPrefixRoom + line.length, &writeThrough);
  if (out == nullptr) return;  // the file was closed meanwhile: dropped, unnumbered
  char prefix[kPrefixRoom];
  const size_t prefixLength = logger.FormatPrefix(prefix, logger.TimeTextOf(line.time));
  std::memcpy(out, prefix, prefixLength);
  std::memcpy(out + prefixLength, line.data, line.length);
  logger.m_buffer.EndLockedLine(prefixLength + line.length);
}

// A staged line straight to the file, from a fatal signal's handler.
void CFileLogger::WriteStagedFromSignal(void* self, const CLineShard::Record& line) {
  CFileLogger& logger = *static_cast<CFileLogger*>(self);
  char prefix[kPrefixRoom];
  const size_t prefixLength =
      logger.FormatPrefix(prefix, logger.m_clock.FieldsWithoutConversion(TimeOfStamp(line.time)));
  const ORVANE_OUTPUT_PIECE pieces[] = {{prefix, static_cast<DWORD>(prefixLength)},
                                        {line.data, static_cast<DWORD>(line.length)}};
  OrvaneWriteOutputPieces(logger.m_buffer.Output(), pieces, 2, 1000, nullptr);
}

// A line longer than a chunk, in one write, so that no line of another process appending to
// the file lands inside it. A text with bytes to escape is escaped into memory of its own
// first (the one line that allocates); without that memory it goes out in pieces.
void CFileLogger::WriteThroughWithText(const char* head, size_t headLength, const char* text,
                                       size_t rawLength, size_t textLength) {
  if (textLength == rawLength) {
    const ORVANE_OUTPUT_PIECE pieces[] = {
        {head, static_cast<DWORD>(headLength)}, {text, static_cast<DWORD>(rawLength)}, {"\n", 1}};
    m_buffer.WriteThrough(pieces, 3);
    return;
  }
  const std::unique_ptr<char[]> escaped(new (std::nothrow) char[textLength + 1]);
  if (escaped) {
    CopyText(escaped.get(), text, rawLength, textLength);
    escaped[textLength] = '\n';
    const ORVANE_OUTPUT_PIECE pieces[] = {{head, static_cast<DWORD>(headLength)},
                                          {escaped.get(), static_cast<DWORD>(textLength + 1)}};
    m_buffer.WriteThrough(pieces, 2);
    return;
  }
  m_buffer.WriteThrough(head, headLength);
  char buffer[kLineBuffer];
  CLineBuilder pieces(
      buffer, sizeof buffer,
      [](void* output, const char* data, size_t size) {
        static_cast<COutputBuffer*>(output)->WriteThrough(data, size);
      },
      &m_buffer);
  pieces.AppendEscaped(text, rawLength);
  pieces.Append('\n');
  pieces.Flush();
}
