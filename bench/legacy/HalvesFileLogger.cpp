#include "legacy/HalvesFileLogger.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <orvane/platform/kernel.h>

#include "sinks/LineBuilder.h"
#include "sinks/LineHeader.h"

namespace {
// Room in front of the body for "<number>\t<hh:mm:ss.mmm>\t", at most 11 + 1 + 12 + 1.
constexpr size_t kPrefixRoom = 32;
constexpr size_t kHeaderField = 30;
constexpr size_t kLineBuffer = 1024;
}  // namespace

CHalvesFileLogger::~CHalvesFileLogger() { CloseFile(); }

HRESULT CHalvesFileLogger::Open(const char* path, bool truncate) {
  std::lock_guard<CSpinLock> guard(m_lock);
  std::lock_guard<std::mutex> output(m_outputLock);
  CloseFile();
  if (path == nullptr || *path == '\0') {
    m_openError = ENOENT;
    return E_FAIL;
  }
  if (!m_buffers) {
    m_buffers.reset(new (std::nothrow) char[2 * kHalfSize]);
    if (!m_buffers) return E_FAIL;
    m_active = m_buffers.get();
  }
  m_file = std::fopen(path, truncate ? "w" : "a");
  m_openError = m_file == nullptr ? errno : 0;
  if (m_file == nullptr) return E_FAIL;
  // The halves are the stream's buffer; the stream itself writes each one straight through.
  std::setvbuf(m_file, nullptr, _IONBF, 0);
  return S_OK;
}

int CHalvesFileLogger::OpenError() const {
  std::lock_guard<CSpinLock> guard(m_lock);
  return m_openError;
}

bool CHalvesFileLogger::HasFile() const {
  std::lock_guard<CSpinLock> guard(m_lock);
  return m_file != nullptr;
}

void CHalvesFileLogger::Flush() {
  std::lock_guard<CSpinLock> guard(m_lock);
  std::lock_guard<std::mutex> output(m_outputLock);
  WriteOutActive();
}

void CHalvesFileLogger::LockForFork() {
  m_lock.lock();
  m_outputLock.lock();
  WriteOutActive();
}

void CHalvesFileLogger::UnlockAfterFork() {
  m_outputLock.unlock();
  m_lock.unlock();
}

void CHalvesFileLogger::CloseFile() {
  if (m_file == nullptr) return;
  WriteOutActive();
  std::fclose(m_file);
  m_file = nullptr;
}

void CHalvesFileLogger::Write(const char* moduleName, int level, const char* text) {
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

  const size_t textLength = std::strlen(text);
  const char* textOutside = nullptr;
  if (textLength + 1 <= body.Remaining()) {
    body.Append(text, textLength);
    body.Append('\n');
  } else {
    textOutside = text;
  }
  const size_t outsideLength = textOutside != nullptr ? textLength + 1 : 0;
  const size_t longestLine = kPrefixRoom + body.Length() + outsideLength;

  std::unique_lock<CSpinLock> lock(m_lock);
  if (m_file == nullptr) return;

  if (longestLine <= kHalfSize - m_activeLength) {
    const size_t prefixLength = PlacePrefix(bodyStart);
    Queue(bodyStart - prefixLength, prefixLength + body.Length(), textOutside, textLength);
    return;
  }

  // The active half is full: switch halves. The other half's write, if one is still
  // running, must end first; then this half is written while others queue lines.
  const char* const full = m_active;
  const size_t fullLength = m_activeLength;
  std::unique_lock<std::mutex> output(m_outputLock);
  m_active = full == m_buffers.get() ? m_buffers.get() + kHalfSize : m_buffers.get();
  m_activeLength = 0;
  const size_t prefixLength = PlacePrefix(bodyStart);
  if (longestLine > kHalfSize) {
    // Longer than a half: the line goes to the stream in pieces, after the full half and
    // before any later line, since both locks are held.
    WriteOut(full, fullLength);
    WriteOut(bodyStart - prefixLength, prefixLength + body.Length());
    if (textOutside != nullptr) {
      WriteOut(textOutside, textLength);
      WriteOut("\n", 1);
    }
    return;
  }
  Queue(bodyStart - prefixLength, prefixLength + body.Length(), textOutside, textLength);
  lock.unlock();
  WriteOut(full, fullLength);
}

// Takes the line's number and time (m_lock held) and writes "<number>\t<time>\t" just in
// front of the body; returns its length.
size_t CHalvesFileLogger::PlacePrefix(char* bodyStart) {
  const int32_t number = static_cast<int32_t>(m_lineCount++);
  char prefix[kPrefixRoom];
  CLineBuilder builder(prefix, sizeof prefix);
  builder.AppendDecimal(number);
  builder.Append('\t');
  builder.AppendTimeOfDay(m_clock.Now());
  builder.Append('\t');
  std::memcpy(bodyStart - builder.Length(), prefix, builder.Length());
  return builder.Length();
}

// Copies a line that fits into the active half (m_lock held); textOutside, when there is
// one, ends the line and takes its newline.
void CHalvesFileLogger::Queue(const char* line, size_t length, const char* textOutside,
                              size_t textLength) {
  char* out = m_active + m_activeLength;
  std::memcpy(out, line, length);
  m_activeLength += length;
  if (textOutside != nullptr) {
    std::memcpy(out + length, textOutside, textLength);
    out[length + textLength] = '\n';
    m_activeLength += textLength + 1;
  }
}

// Both locks held (or the destructor running). Nothing is queued while no file is open.
void CHalvesFileLogger::WriteOutActive() {
  if (m_file != nullptr) WriteOut(m_active, m_activeLength);
  m_activeLength = 0;
}

// m_outputLock held (or the destructor running). Failed writes lose their lines.
void CHalvesFileLogger::WriteOut(const char* data, size_t length) {
  if (length > 0) fwrite_unlocked(data, 1, length, m_file);
}
