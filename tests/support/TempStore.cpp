#include "support/TempStore.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

TempStore::TempStore() {
  char pattern[] = "/tmp/orvane-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_directory = pattern;
  m_path = m_directory + "/registry.db";
  if (const char* previous = getenv("ORVANE_REGISTRY")) {
    m_previous = previous;
    m_hadPrevious = true;
  }
  setenv("ORVANE_REGISTRY", m_path.c_str(), 1);
}

TempStore::~TempStore() {
  if (m_hadPrevious)
    setenv("ORVANE_REGISTRY", m_previous.c_str(), 1);
  else
    unsetenv("ORVANE_REGISTRY");
  std::error_code ignored;
  std::filesystem::remove_all(m_directory, ignored);
}
