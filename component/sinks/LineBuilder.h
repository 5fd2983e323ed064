// Hand-written formatting of a log line into a caller's buffer: no printf parsing and no
// heap on the logging path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct LocalTimeFields;

class CLineBuilder {
 public:
  // Appends past capacity are cut: the line keeps its first capacity characters.
  CLineBuilder(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}
  // Appends past capacity hand the buffer to spill, so nothing is cut; Flush hands over the
  // rest.
  typedef void (*SpillFunction)(void* context, const char* data, size_t length);
  CLineBuilder(char* buffer, size_t capacity, SpillFunction spill, void* context)
      : m_buffer(buffer), m_capacity(capacity), m_spill(spill), m_spillContext(context) {}
  // Goes on after the length characters already in buffer (a cut header, for instance).
  CLineBuilder(char* buffer, size_t capacity, size_t length)
      : m_buffer(buffer), m_capacity(capacity), m_length(length < capacity ? length : capacity) {}

  // The common case, room in the buffer, stays inline.
  void Append(const char* text, size_t length) {
    if (length <= m_capacity - m_length) {
      std::memcpy(m_buffer + m_length, text, length);
      m_length += length;
    } else {
      AppendPastCapacity(text, length);
    }
  }
  void Append(const char* text) {  // null appends nothing
    if (text != nullptr) Append(text, std::strlen(text));
  }
  void Append(char c) {
    if (m_length < m_capacity) {
      m_buffer[m_length++] = c;
    } else {
      AppendPastCapacity(&c, 1);
    }
  }
  // A caller's text or name, with the bytes that could forge a line escaped (ControlEscape.h);
  // null appends nothing.
  void AppendEscaped(const char* text, size_t length);
  void AppendEscaped(const char* text) {
    if (text != nullptr) AppendEscaped(text, std::strlen(text));
  }
  // Left-aligned in a field of width characters ("%-*s"); a longer text is not cut.
  void AppendPadded(const char* text, size_t width);
  void AppendPaddedTo(size_t width);  // spaces until the line holds width characters
  void AppendHex(uint32_t value);     // "%x"
  void AppendDecimal(int32_t value);  // "%d"
  void AppendDatePrefix(const LocalTimeFields& time);  // "dd/mm/yyyy hh:mm:ss: "
  void AppendTimeOfDay(const LocalTimeFields& time);   // "hh:mm:ss.mmm"

  size_t Length() const { return m_length; }
  size_t Remaining() const { return m_capacity - m_length; }
  const char* Data() const { return m_buffer; }
  // Hands what the buffer holds to spill (no-op without one).
  void Flush();

 private:
  void AppendPastCapacity(const char* text, size_t length);
  void Spill();

  char* m_buffer;
  size_t m_capacity;
  size_t m_length = 0;
  SpillFunction m_spill = nullptr;
  void* m_spillContext = nullptr;
};
