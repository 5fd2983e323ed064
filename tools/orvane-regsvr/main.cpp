// orvane-regsvr [/u] [/s] PATH: calls the server's DllRegisterServer (DllUnregisterServer
// with /u). Reports on stdout, failures on stderr, nothing with /s; the exit status says
// which step failed.
#include <ToolVersion.h>

#include <cstdio>
#include <string>

#include <orvane/platform/com.h>

#include "ErrorText.h"
#include "RegsvrOptions.h"
#include "ServerLibrary.h"
#include "StoreFile.h"

namespace {

// regsvr32's exit codes.
enum ExitCode {
  kSucceeded = 0,
  kBadArguments = 1,
  kNotLoadable = 3,
  kExportMissing = 4,
  kExportFailed = 5,
};

typedef HRESULT(STDMETHODCALLTYPE* LPFNREGISTRATION)(void);

class CReporter {
 public:
  explicit CReporter(bool silent) : m_silent(silent) {}
  void Success(const std::string& text) const { Print(stdout, text); }
  void Failure(const std::string& text) const { Print(stderr, text); }

 private:
  void Print(FILE* stream, const std::string& text) const {
    if (!m_silent) std::fprintf(stream, "%s\n", text.c_str());
  }
  bool m_silent;
};

}  // namespace

int main(int argc, char** argv) {
  RegsvrOptions options;
  std::string error;
  switch (ParseRegsvrOptions(argc, argv, &options, &error)) {
    case RegsvrCommand::kHelp: std::printf("%s\n", kRegsvrUsage); return kSucceeded;
    case RegsvrCommand::kVersion:
      std::printf("orvane-regsvr (Orvane) %s\n", ORVANE_TOOL_VERSION);
      return kSucceeded;
    case RegsvrCommand::kUsageError:
      CReporter(options.silent)
          .Failure("orvane-regsvr: " + error +
                   "\nUsage: orvane-regsvr [/u] [/s] PATH (\"orvane-regsvr /?\" for help)");
      return kBadArguments;
    case RegsvrCommand::kRun: break;
  }
  const CReporter reporter(options.silent);
  const char* const exportName = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";
  const std::string module = "The module \"" + regtool::Printable(options.path) + "\"";

  CServerLibrary library(options.path);
  if (!library.IsLoaded()) {
    reporter.Failure(module + " failed to load: " +
                     regtool::ResultText(HRESULT_FROM_WIN32(library.LoadError())) + ".");
    return kNotLoadable;
  }
  auto registration = reinterpret_cast<LPFNREGISTRATION>(library.FindExport(exportName));
  if (registration == nullptr) {
    reporter.Failure(module + " was loaded, but the entry-point " + exportName + " was not found.");
    return kExportMissing;
  }
  const HRESULT result = registration();
  if (FAILED(result)) {
    reporter.Failure(module + " was loaded, but the call to " + exportName +
                     " failed with error code " + regtool::ResultText(result) +
                     " (store: " + toolstore::StoreName() + ").");
    return kExportFailed;
  }
  reporter.Success(std::string(exportName) + " in " + regtool::Printable(options.path) +
                   " succeeded (store: " + toolstore::StoreName() + ").");
  return kSucceeded;
}
