#include "registry/LogRegistry.h"
#include "sinks/Logger.h"

// Loggers live only as long as their registry, so the accessor finds it; it answers null
// only when it cannot make one, and a line then carries no application name.
const char* CurrentApplicationName() {
  const CLogRegistry* registry = CLogRegistrySingleton::instance();
  return registry != nullptr ? registry->ApplicationName() : "";
}
