#include "ServerPaths.h"

#include <limits.h>
#include <stdlib.h>

#include "com/RegistryDump.h"

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

std::string InprocServerPath() {
  const RegistryDump classes = DumpRegistry(HKEY_CLASSES_ROOT);
  const auto key = classes.find("CLSID\\{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15}\\InprocServer32");
  if (key == classes.end() || key->second.count("") == 0) return "<none>";
  return key->second.at("").substr(2);  // drop "1:" (REG_SZ)
}
