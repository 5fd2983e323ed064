// Logger type 0: where every suppressed (module, level) pair is routed.
#pragma once

#include "sinks/Logger.h"

class CNullLogger final : public CLogger {
 public:
  // Empty on purpose: a suppressed line must cost no more than this call.
  void Write(const char* /*moduleName*/, int /*level*/, const char* /*text*/) override {}
  bool IsNull() override { return true; }
};

// The one null logger, shared by every registry: it has no state, and a fixed address lets
// the logging path recognise a suppressed line by comparing with a constant.
extern CNullLogger g_nullLogger __attribute__((visibility("hidden")));
