#include "ServerRegistration.h"

#include <sys/stat.h>

#include "RegKey.h"
#include "RegKeyTree.h"

namespace ctl {

std::string SServerRegistration::Describe() const {
  if (!registered) return "not registered (no " + classKey + ")";
  if (!libraryExists) return "registered, but its library " + library + " does not exist";
  return "registered: " + library;
}

SServerRegistration LookUpServer(REFCLSID classId) {
  SServerRegistration server;
  LPOLESTR wide = nullptr;
  std::string text;
  if (StringFromCLSID(classId, &wide) == S_OK) {
    for (const OLECHAR* c = wide; *c != 0; ++c) text.push_back(static_cast<char>(*c));
    CoTaskMemFree(wide);
  }
  const std::string subkey = "CLSID\\" + text + "\\InprocServer32";
  server.classKey = "HKCR\\" + subkey;
  regtool::CRegKey key;
  regtool::SValueData value;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS ||
      regtool::ReadValue(key.Get(), "", value) != ERROR_SUCCESS ||
      (value.type != REG_SZ && value.type != REG_EXPAND_SZ))
    return server;
  server.registered = true;
  server.library = value.data.substr(0, value.data.find('\0'));
  struct stat info;
  server.libraryExists = stat(server.library.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  return server;
}

}  // namespace ctl
