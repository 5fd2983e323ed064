#include "DemoOptions.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

#include <orvane/platform/kernel.h>

const char kDemoUsage[] =
    "Usage: orvane-demo [--log-file PATH] [--reg PATH]\n"
    "Runs the application Billing (modules netio, invoices, payments on four threads) while\n"
    "an operator changes its logging settings with orvane-reg from another process.\n"
    "Expects Orvane registered and the settings of billing.reg imported in the store that\n"
    "ORVANE_REGISTRY names; scripts/run-demo.sh (make run) prepares both.\n"
    "  --log-file PATH  the file the operator switches the output to (default: ./billing.log)\n"
    "  --reg PATH       the orvane-reg to run (default: the one beside orvane-demo)\n"
    "  -h, --help       print this help\n"
    "  --version        print the version";

namespace {

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
}

std::string Absolute(const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : CurrentDirectory() + "/" + path;
}

std::string ToolBesideProgram(const char* tool) {
  char program[PATH_MAX];
  const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  if (length == 0 || length >= sizeof program) return tool;  // left to PATH
  std::string path(program, length);
  return path.substr(0, path.rfind('/') + 1) + tool;
}

}  // namespace

DemoCommand ParseDemoOptions(int argc, char** argv, DemoOptions* options, std::string* error) {
  options->logFile = "billing.log";
  options->regTool = ToolBesideProgram("orvane-reg");
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0)
      return DemoCommand::kHelp;
    if (std::strcmp(argument, "--version") == 0) return DemoCommand::kVersion;
    const bool takesValue =
        std::strcmp(argument, "--log-file") == 0 || std::strcmp(argument, "--reg") == 0;
    if (!takesValue) {
      *error = std::string("unknown argument '") + argument + "'";
      return DemoCommand::kUsageError;
    }
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      *error = std::string(argument) + " needs a path";
      return DemoCommand::kUsageError;
    }
    (std::strcmp(argument, "--reg") == 0 ? options->regTool : options->logFile) = argv[++i];
  }
  options->logFile = Absolute(options->logFile);
  return DemoCommand::kRun;
}
