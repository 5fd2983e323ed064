// Where the server is and where its registration says it is.
#pragma once

#include <string>

// The canonical absolute path (symbolic links resolved); "" when the file does not exist.
std::string RealPath(const std::string& path);
// The logger class's InprocServer32 default value below HKEY_CLASSES_ROOT; "<none>" when
// the class is not registered.
std::string InprocServerPath();
