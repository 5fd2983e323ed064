#include "serverkit/ModuleState.h"

#include "serverkit/ServerModule.h"

namespace {
char g_modulePath[kMaxModulePath] = "";
}  // namespace

const char* ModulePath() { return g_modulePath; }

bool SetModulePath(HINSTANCE instance) {
  const DWORD length = GetModuleFileNameA(instance, g_modulePath, kMaxModulePath);
  return length != 0 && length < kMaxModulePath;
}
