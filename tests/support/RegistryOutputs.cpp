// Linked into tests that hold the registry in their own process: captures of the console
// and the debugger output have the queued lines written out at once instead of waiting.
#include "logregistry/LogRegistry.h"
#include "support/OutputCapture.h"

namespace {

void FlushRegistryOutputs() {
  if (CLogRegistry* registry = CLogRegistrySingleton::Existing()) registry->FlushOutputs();
}

struct FlushHookInstaller {
  FlushHookInstaller() { OutputCapture::SetFlushHook(&FlushRegistryOutputs); }
} g_installer;

}  // namespace
