// The level of an event, read back from the header the event logger formats for it
// ("[#Info     Billing(netio)]"): WriteEvent receives only the coarse severity, and the
// header is the one place that names the level.
#pragma once

#include <cstddef>

namespace eventsvc {

class CHeaderLevel {
 public:
  // Parses header; a header that does not start with a level name leaves Known() false.
  explicit CHeaderLevel(const char* header);

  // The header names a level: "#Info", "#Level_43", "#None" (level 0 or out of range).
  bool Known() const { return m_nameLength != 0; }
  const char* Name() const { return m_name; }
  size_t NameLength() const { return m_nameLength; }
  // 1..45, or -1 for "#None", which stands for no level in particular.
  int Number() const { return m_number; }

 private:
  const char* m_name = nullptr;
  size_t m_nameLength = 0;
  int m_number = -1;
};

}  // namespace eventsvc
