#include "support/RegistryScope.h"

#include <ace/Framework_Component.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "logregistry/LogRegistry.h"
#include "serverkit/ModuleState.h"

namespace registryscope {

CLogRegistry& Registry() { return *CLogRegistrySingleton::instance(); }

void CloseRegistry() {
  std::fflush(nullptr);
  ACE_Framework_Repository::instance(1024)->remove_dll_components(ModulePath());
}

unsigned long ReloadThreadId() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "ThreadRun") return std::stoul(task.path().filename().string());
  }
  return 0;
}

long ThreadCpuTicks(unsigned long threadId) {
  std::ifstream in("/proc/self/task/" + std::to_string(threadId) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the parenthesised name: state is field 3; utime and stime are 14 and 15.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stol(field);
    if (index == 15) {
      stime = std::stol(field);
      return utime + stime;
    }
  }
  return -1;
}

}  // namespace registryscope
