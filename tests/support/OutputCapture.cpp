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
  std::fflush(nullptr);
  dup2(m_saved, m_fd);
  close(m_saved);
  unlink(m_path.c_str());
}

std::string OutputCapture::Text() {
  std::fflush(nullptr);
  std::ifstream in(m_path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}
