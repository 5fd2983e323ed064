/*
 * Publishes names from a set, whose elements never move on insertion.
 */
#include "sinks/ApplicationName.h"

void CApplicationName::Set(const char* name) {
  const std::string& kept = *m_names.insert(name != nullptr ? name : "").first;
  m_text.store(kept.c_str(), std::memory_order_release);
}
