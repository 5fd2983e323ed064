// orvane-regsvr [/u] [/s] PATH: calls the server's DllRegisterServer (DllUnregisterServer
// with /u). Reports on stdout, failures on stderr, nothing with /s; the exit status says
// which step failed.
#include <cstdio>
#include <string>

#include <orvane/platform/com.h>

#include "RegsvrOptions.h"
#include "ResultText.h"
#include "ServerLibrary.h"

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

const char kUsage[] =
    "Usage: orvane-regsvr [/u] [/s] PATH\n"
    "  Registers the in-process server PATH (calls its DllRegisterServer).\n"
    "  /u  unregisters it instead (calls DllUnregisterServer)\n"
    "  /s  silent: prints nothing, the exit status tells the outcome";

}  // namespace

int main(int argc, char** argv) {
  RegsvrOptions options;
  if (!ParseRegsvrOptions(argc, argv, &options)) {
    CReporter(options.silent).Failure(kUsage);
    return kBadArguments;
  }
  const CReporter reporter(options.silent);
  const char* const exportName = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";
  const std::string module = "The module \"" + options.path + "\"";

  CServerLibrary library(options.path);
  if (!library.IsLoaded()) {
    reporter.Failure(module + " failed to load: " +
                     ResultText(HRESULT_FROM_WIN32(library.LoadError())) + ".");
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
                     " failed with error code " + ResultText(result) + ".");
    return kExportFailed;
  }
  reporter.Success(std::string(exportName) + " in " + options.path + " succeeded.");
  return kSucceeded;
}
