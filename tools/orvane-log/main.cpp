// orvane-log: logs a line, or the lines of standard input, through the component, as a
// client program would. See kLogUsage for the command line.
#include <ToolVersion.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <orvane/platform/RegistryStoreInfo.h>
#include <orvane/platform/kernel.h>

#include "ErrorText.h"
#include "LogOptions.h"
#include "LoggerClient.h"
#include "StoreFile.h"

namespace {

enum ExitCode { kDone = 0, kFailed = 1, kUsage = 2 };

std::string Directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The server library beside this program (build tree or installation), for the hint
// that tells how to register it.
std::string ServerLibraryPath() {
  char program[PATH_MAX];
  const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  if (length > 0 && length < sizeof program) {
    const std::string base = Directory(program) + "/../";
    for (const char* libraryDirectory : {"lib", ORVANE_INSTALL_LIBDIR}) {
      const std::string candidate = base + libraryDirectory + "/liborvane.so";
      char resolved[PATH_MAX];
      if (realpath(candidate.c_str(), resolved) != nullptr) return resolved;
    }
  }
  return "<path>/liborvane.so";
}

std::string StoreDescription() { return toolstore::StoreDescription(toolstore::StorePath()); }

std::string HexResult(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

void ReportOpenFailure(HRESULT hr) {
  std::string message;
  if (hr == REGDB_E_CLASSNOTREG) {
    message = "Orvane is not registered: run orvane-regsvr " + ServerLibraryPath() +
              "\n(looked in " + StoreDescription() + ")";
  } else if (hr == CO_E_DLLNOTFOUND || hr == CO_E_ERRORINDLL) {
    message = "Orvane is registered, but its library cannot be loaded (error " + HexResult(hr) +
              "; moved or deleted?): run orvane-regsvr " + ServerLibraryPath() +
              "\n(registration read from " + StoreDescription() + ")";
  } else if (hr == REGDB_E_READREGDB && !RegistryStoreRefusal().empty()) {
    message =
        regtool::RefusedStore() + " (error " + HexResult(hr) + "; " + StoreDescription() + ")";
  } else if (hr == REGDB_E_READREGDB) {
    message =
        "The registry store cannot be read (error " + HexResult(hr) + "): " + StoreDescription();
  } else {
    message = "Cannot create the Orvane logger: error " + HexResult(hr);
  }
  std::cerr << "orvane-log: " << message << "\n";
}

std::string JoinWords(const LogOptions& options) {
  std::string text;
  for (const std::string& word : options.words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

void LogStandardInput(CLoggerClient& client, int level) {
  std::string line;
  while (std::getline(std::cin, line))
    if (!line.empty()) client.Log(level, line);
}

}  // namespace

int main(int argc, char** argv) {
  LogOptions options;
  std::string error;
  switch (ParseLogOptions(argc, argv, &options, &error)) {
    case LogCommand::kHelp: std::cout << kLogUsage << "\n"; return kDone;
    case LogCommand::kVersion:
      std::cout << "orvane-log (Orvane) " ORVANE_TOOL_VERSION "\n";
      return kDone;
    case LogCommand::kUsageError:
      std::cerr << "orvane-log: " << error << "\nTry 'orvane-log --help' for more information.\n";
      return kUsage;
    case LogCommand::kRun: break;
  }

  CLoggerClient client;
  // A reload alone names no module: the application is enough for a load.
  const bool logs = !options.words.empty();
  const HRESULT opened = client.Open(options.application, logs ? options.module : std::string());
  if (FAILED(opened)) {
    ReportOpenFailure(opened);
    return kFailed;
  }
  if (options.reload) {
    const HRESULT reloaded = client.Reload();
    if (FAILED(reloaded)) {
      std::cerr << "orvane-log: the settings could not be read (error " << HexResult(reloaded)
                << ") from " << StoreDescription() << "\n";
      return kFailed;
    }
    std::cout << "orvane-log: settings reloaded for " << options.application << "\n";
  }
  if (options.fromStandardInput)
    LogStandardInput(client, options.level);
  else if (logs)
    client.Log(options.level, JoinWords(options));
  return kDone;
}
