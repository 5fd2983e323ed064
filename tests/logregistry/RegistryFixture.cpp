#include "RegistryFixture.h"

#include "sinks/Logger.h"
#include "support/RegistryScope.h"

void RegistryTest::SetUp() {
  m_store = std::make_unique<TempStore>();
  g_timestamp = false;
  g_threadId = false;
}

void RegistryTest::TearDown() {
  CloseRegistry();
  m_store.reset();
}

CLogRegistry& RegistryTest::Registry() { return registryscope::Registry(); }

void RegistryTest::CloseRegistry() { registryscope::CloseRegistry(); }
