// The application name that every output line carries, handed to the loggers when they are
// made: set by its owner under the owner's lock, read by the loggers on every line without
// one.
#pragma once

#include <atomic>
#include <set>
#include <string>

class CApplicationName {
 public:
  CApplicationName() = default;
  CApplicationName(const CApplicationName&) = delete;
  CApplicationName& operator=(const CApplicationName&) = delete;

  // "" until the first Set. The text stays valid for the object's life.
  const char* Text() const { return m_text.load(std::memory_order_acquire); }

  // Callers take turns (the registry's lock); readers may run meanwhile. A null name is "".
  void Set(const char* name);

 private:
  // Every name ever set, so that a logger still holding an earlier text never reads freed
  // memory; an application registers once or a few times, so they stay few.
  std::set<std::string> m_names;
  std::atomic<const char*> m_text{""};
};
