// A private registry store for one test: ORVANE_REGISTRY points at a fresh file in a fresh
// temporary directory, removed again at the end.
#pragma once

#include <string>

class TempStore {
 public:
  TempStore();
  ~TempStore();
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  const std::string& Directory() const { return m_directory; }
  const std::string& Path() const { return m_path; }
  // A path inside the temporary directory.
  std::string File(const std::string& name) const { return m_directory + "/" + name; }

 private:
  std::string m_directory;
  std::string m_path;
  std::string m_previous;
  bool m_hadPrevious = false;
};
