/*
 * Translates between the root names of key paths and the HKEY values of two roots.
 */
#include "RootedKeyPath.h"

#include <strings.h>

namespace regfile {

bool SplitRootedPath(const std::string& path, HKEY& root, std::string& subkey) {
  const size_t cut = path.find('\\');
  const std::string head = path.substr(0, cut);
  // "HKLM" and "HKLM\" both give an empty subkey. It is overwritten even when the root is then
  // refused.
  subkey = cut == std::string::npos ? std::string() : path.substr(cut + 1);
  if (strcasecmp(head.c_str(), "HKLM") == 0 ||
      strcasecmp(head.c_str(), "HKEY_LOCAL_MACHINE") == 0) {
    root = HKEY_LOCAL_MACHINE;
    return true;
  }
  if (strcasecmp(head.c_str(), "HKCR") == 0 || strcasecmp(head.c_str(), "HKEY_CLASSES_ROOT") == 0) {
    root = HKEY_CLASSES_ROOT;
    return true;
  }
  return false;
}

const char* RootName(HKEY root) {
  // Any root but HKEY_CLASSES_ROOT gets the local machine's name.
  return root == HKEY_CLASSES_ROOT ? "HKEY_CLASSES_ROOT" : "HKEY_LOCAL_MACHINE";
}

}  // namespace regfile
