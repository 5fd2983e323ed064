// Logger objects made as a client makes them: COM initialised on the thread, the server
// registered in the benchmark's store, CoCreateInstance, RegisterModule.
#pragma once

#include <string>

#include <orvane/orvane.h>
#include <orvane/platform/windows.h>

#include "sinks/OutputTable.h"

class CClientSession {
 public:
  // The one session of the process: registers liborvane.so (beside this program, in ../lib)
  // and never reloads on its own (the reload period is set to never).
  static CClientSession& Get();

  // A new object registered for module in application "Billing"; null on failure.
  IModuleLogger* Create(const char* module);
  // Settings of the application "Billing"; the next Reload applies them.
  void SetOutput(OutputType type, const std::string& file = "");
  void SetApplicationLevel(DWORD level);
  // Replaces every module key of the application with count keys of their own level.
  void ConfigureModules(int count, DWORD level);

 private:
  CClientSession();
};
