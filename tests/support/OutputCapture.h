// Captures what the process writes to one of its standard descriptors (stdout or stderr)
// while the object lives: the descriptor is pointed at a temporary file.
#pragma once

#include <string>

class OutputCapture {
 public:
  explicit OutputCapture(int fd);
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  // Everything written so far (stdio is flushed first).
  std::string Text();

 private:
  int m_fd;
  int m_saved;
  std::string m_path;
};
