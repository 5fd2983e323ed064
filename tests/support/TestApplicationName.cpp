#include "support/TestApplicationName.h"

#include <atomic>

#include "sinks/Logger.h"

namespace {
std::atomic<const char*> g_applicationName{""};
}

void SetTestApplicationName(const char* name) { g_applicationName.store(name); }

const char* CurrentApplicationName() { return g_applicationName.load(); }
