#include "com/ModuleState.h"

LONG g_objectCount = 0;
LONG g_lockCount = 0;
HINSTANCE g_moduleInstance = nullptr;

namespace {
char g_modulePath[MAX_PATH] = "";
}  // namespace

const char* ModulePath() { return g_modulePath; }

bool SetModulePath(HINSTANCE instance) {
  return GetModuleFileNameA(instance, g_modulePath, MAX_PATH) != 0;
}
