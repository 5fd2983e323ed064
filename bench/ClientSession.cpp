#include "ClientSession.h"

#include <limits.h>

#include <cstdio>
#include <cstdlib>

#include <orvane/platform/com.h>
#include <orvane/platform/kernel.h>

#include "support/InprocServer.h"
#include "support/OutputSettings.h"
#include "support/Settings.h"

namespace {

const char kApplication[] = "Billing";

// The server built beside this program: <build>/bin/orvane-bench, <build>/lib/liborvane.so.
std::string ServerPath() {
  char program[PATH_MAX];
  const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  if (length == 0 || length >= sizeof program) return "liborvane.so";
  const std::string path(program, length);
  return path.substr(0, path.rfind('/')) + "/../lib/liborvane.so";
}

}  // namespace

CClientSession& CClientSession::Get() {
  static CClientSession* session = new CClientSession();
  return *session;
}

CClientSession::CClientSession() {
  const std::string server = ServerPath();
  if (FAILED(inproc::Register(server))) {
    std::fprintf(stderr, "orvane-bench: cannot register %s\n", server.c_str());
    std::exit(1);
  }
  settings::SetDword(settings::kRoot, "ReloadTime(millisec)", INFINITE);
  settings::SetDword(settings::ApplicationKey(kApplication), "DefaultLogLevel", 35);
  SetOutput(OutputType::None);
}

IModuleLogger* CClientSession::Create(const char* module) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IModuleLogger* object = nullptr;
  if (FAILED(CoCreateInstance(CLSID_OrvaneLogger, nullptr, CLSCTX_INPROC_SERVER, IID_IModuleLogger,
                              reinterpret_cast<void**>(&object))))
    return nullptr;
  object->RegisterApplication(kApplication);
  object->RegisterModule(module);
  return object;
}

void CClientSession::SetOutput(OutputType type, const std::string& file) {
  settings::SetOutputType(settings::kRoot, type);
  settings::SetString(settings::kRoot, "OutputFilename", file);
}

void CClientSession::SetApplicationLevel(DWORD level) {
  settings::SetDword(settings::ApplicationKey(kApplication), "DefaultLogLevel", level);
}

void CClientSession::ConfigureModules(int count, DWORD level) {
  const std::string application = settings::ApplicationKey(kApplication);
  settings::DeleteTree(application);
  settings::SetDword(application, "DefaultLogLevel", 35);
  for (int i = 0; i < count; ++i)
    settings::SetDword(settings::ModuleKey(kApplication, "module" + std::to_string(i)),
                       "DefaultLogLevel", level);
}
