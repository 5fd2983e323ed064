#include "support/OutputCapture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

OutputCapture::OutputCapture(int fd) : m_fd(fd) {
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
