/*
 * Gives each registry test a fresh temporary store and closes the registry before that store is
 * released.
 */
#include "RegistryFixture.h"

#include <ace/Framework_Component.h>

#include <fstream>
#include <sstream>

#include "com/ModuleState.h"
#include "sinks/Logger.h"

void RegistryTest::SetUp() {
  m_store = std::make_unique<TempStore>();
  g_timestamp = false;
  g_threadId = false;
}

void RegistryTest::TearDown() {
  CloseRegistry();
  m_store.reset();
}

CLogRegistry& RegistryTest::Registry() { return *CLogRegistrySingleton::instance(); }

void RegistryTest::CloseRegistry() {
  std::fflush(nullptr);
  ACE_Framework_Repository::instance(1024)->remove_dll_components(ModulePath());
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}
