// The one thing a server built on the kit defines: its classes and what it does itself at
// load and unload. The kit supplies the entry points, the factory and the counts.
#pragma once

#include <cstddef>

#include <orvane/platform/windows.h>

#include "serverkit/ClassEntry.h"

struct ServerDefinition {
  const ClassEntry* classes;
  size_t classCount;
  // Whether a class factory a client holds keeps the server loaded, as a LockServer lock
  // does. Without it, only objects and locks do.
  bool factoriesHoldServer;
  // At process attach, before the kit records the instance; FALSE fails the load. Null:
  // nothing to do.
  BOOL (*processAttach)(HINSTANCE instance);
  // At process detach: processExiting at the process's end, not at an unload. Null:
  // nothing to do.
  void (*processDetach)(bool processExiting);
};

// Defined by each server.
extern const ServerDefinition g_server;
