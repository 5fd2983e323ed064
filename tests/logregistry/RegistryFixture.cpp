/*
 * Gives each test a private store and a registry of its own, and deletes that registry before the
 * store it reads from.
 */
#include "RegistryFixture.h"

#include <orvane/platform/ProcessStatus.h>

#include "sinks/Logger.h"
#include "support/RegistryScope.h"

void RegistryTest::SetUp() {
  m_store = std::make_unique<TempStore>();
  // These flags are globals that outlive the registry, so a test could otherwise inherit them.
  g_timestamp = false;
  g_threadId = false;
}

void RegistryTest::TearDown() {
  CloseRegistry();
  m_store.reset();
}

CLogRegistry& RegistryTest::Registry() { return registryscope::Registry(); }

void RegistryTest::CloseRegistry() { registryscope::CloseRegistry(); }

SProcessStatus PublishedStatusOfThisProcess() {
  SProcessStatus found;
  OrvaneEnumProcessStatus(
      [](const ORVANE_PROCESS_STATUS* status, LPVOID context) -> BOOL {
        // Enumeration goes on after a match, so the last matching record wins; with none, the
        // default record is returned.
        if (status->dwProcessId == static_cast<DWORD>(getpid()))
          *static_cast<SProcessStatus*>(context) =
              ParseStatusText(std::string(status->lpText, status->cbText));
        return TRUE;
      },
      &found);
  return found;
}
