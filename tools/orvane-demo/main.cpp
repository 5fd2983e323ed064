// orvane-demo: the application Billing logs from three modules on four threads while an
// operator, in another process, changes its settings; Billing follows every change at its
// next periodic reload, without being told. Prints what happens as it happens.
#include <ToolVersion.h>

#include <cstdio>
#include <string>

#include <orvane/ModuleLogger.hpp>

#include "Demo.h"
#include "DemoOptions.h"

int main(int argc, char** argv) {
  // Line by line even into a pipe, so that the story and the log lines keep their order.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  DemoOptions options;
  std::string error;
  switch (ParseDemoOptions(argc, argv, &options, &error)) {
    case DemoCommand::kHelp: std::printf("%s\n", kDemoUsage); return 0;
    case DemoCommand::kVersion:
      std::printf("orvane-demo (Orvane) %s\n", ORVANE_TOOL_VERSION);
      return 0;
    case DemoCommand::kUsageError:
      std::fprintf(stderr, "orvane-demo: %s\nTry 'orvane-demo --help' for more information.\n",
                   error.c_str());
      return 2;
    case DemoCommand::kRun: break;
  }
  orvane::ComInitializer com;
  if (!com.ok()) {
    std::printf("orvane-demo: COM could not be initialised: error 0x%08X\n",
                static_cast<unsigned>(com.status()));
    return 1;
  }
  return CDemo(options).Run();
}
