#include "support/OutputCapture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

void (*g_flushHook)() = nullptr;

long long SizeOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<long long>(in.tellg());
}

// Orvane writes queued lines out within 50 ms: through the hook at once, or else by waiting
// until the capture has been quiet for three times that.
void AwaitQueuedLines(const std::string& path) {
  if (g_flushHook != nullptr) return g_flushHook();
  long long size = SizeOf(path);
  for (int quiet = 0, round = 0; quiet < 3 && round < 100; ++round) {
    usleep(50 * 1000);
    const long long now = SizeOf(path);
    quiet = now == size ? quiet + 1 : 0;
    size = now;
  }
}

}  // namespace

void OutputCapture::SetFlushHook(void (*hook)()) { g_flushHook = hook; }

OutputCapture::OutputCapture(int fd) : m_fd(fd) {
  // Lines queued before the capture belong to the output before it.
  if (g_flushHook != nullptr)
    g_flushHook();
  else
    usleep(150 * 1000);
  char pattern[] = "/tmp/orvane-capture-XXXXXX";
  const int file = mkstemp(pattern);
  if (file < 0) throw std::runtime_error("mkstemp failed");
  m_path = pattern;
  std::fflush(nullptr);
  m_saved = dup(fd);
  dup2(file, fd);
  close(file);
}

OutputCapture::~OutputCapture() {
  Restore();
  unlink(m_path.c_str());
}

void OutputCapture::Restore() {
  if (m_saved < 0) return;
  std::fflush(nullptr);
  dup2(m_saved, m_fd);
  close(m_saved);
  m_saved = -1;
}

std::string OutputCapture::Text() {
  std::fflush(nullptr);
  AwaitQueuedLines(m_path);
  std::ifstream in(m_path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string OutputCapture::Take() {
  if (m_saved < 0) return "";
  Restore();
  return Text();
}
