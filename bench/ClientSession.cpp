#include "ClientSession.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <orvane/platform/com.h>

#include "support/Settings.h"

namespace {

const char kApplication[] = "Billing";

std::string ServerPath() {
  char exe[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir(exe, n > 0 ? static_cast<size_t>(n) : 0);
  dir.erase(dir.rfind('/'));
  return dir + "/../lib/liborvane.so";
}

void RegisterServer(const std::string& path) {
  void* server = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto registerServer = server != nullptr
                            ? reinterpret_cast<HRESULT (*)()>(dlsym(server, "DllRegisterServer"))
                            : nullptr;
  if (registerServer == nullptr || FAILED(registerServer())) {
    std::fprintf(stderr, "orvane-bench: cannot register %s\n", path.c_str());
    std::exit(1);
  }
  dlclose(server);
}

}  // namespace

CClientSession& CClientSession::Get() {
  static CClientSession* session = new CClientSession();
  return *session;
}

CClientSession::CClientSession() {
  RegisterServer(ServerPath());
  settings::SetDword(settings::kRoot, "ReloadTime(millisec)", INFINITE);
  settings::SetDword(settings::ApplicationKey(kApplication), "DefaultLogLevel", 35);
  SetOutput(0);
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

void CClientSession::SetOutput(DWORD type, const std::string& file) {
  settings::SetDword(settings::kRoot, "OutputLoggerType", type);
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
