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

  // Everything written so far: stdio is flushed first, and Orvane's queued lines are waited
  // for (see SetFlushHook).
  std::string Text();
  // How this process writes Orvane's queued lines out at once: tests that hold a registry of
  // their own link RegistryOutputs.cpp, which sets it. Without a hook a capture waits until
  // the output has been quiet for longer than Orvane's write-out period.
  static void SetFlushHook(void (*hook)());
  // Ends the capture early: restores the descriptor and returns everything written
  // meanwhile; "" when called again.
  std::string Take();

 private:
  void Restore();

  int m_fd;
  int m_saved;  // -1 once restored
  std::string m_path;
};
