#include "registry/LogRegistry.h"
#include "sinks/Logger.h"

// Loggers live only as long as their registry, so it exists whenever they write; the check
// keeps a line written during teardown from making a new registry.
const char* CurrentApplicationName() {
  const CLogRegistry* registry = CLogRegistrySingleton::Existing();
  return registry != nullptr ? registry->ApplicationName() : "";
}
