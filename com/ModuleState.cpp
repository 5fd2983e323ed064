#include "com/ModuleState.h"

namespace {
char g_modulePath[MAX_PATH] = "";
}  // namespace

const char* ModulePath() { return g_modulePath; }

bool SetModulePath(HINSTANCE instance) {
  return GetModuleFileNameA(instance, g_modulePath, MAX_PATH) != 0;
}
