#include "RegKeyArgument.h"

#include "RootedKeyPath.h"

namespace regtool {

bool ParseKeyArgument(const std::string& text, SKeyArgument& key) {
  if (!regfile::SplitRootedPath(text, key.root, key.subkey)) return false;
  const bool rootOnly = text.find('\\') == std::string::npos;
  if (!key.subkey.empty() && key.subkey.back() == '\\') key.subkey.pop_back();
  if (key.subkey.empty() && !rootOnly) return false;
  key.depth = 0;
  for (size_t begin = 0; begin < key.subkey.size(); ++key.depth) {
    size_t end = key.subkey.find('\\', begin);
    if (end == std::string::npos) end = key.subkey.size();
    if (end == begin || end + 1 == key.subkey.size()) return false;
    begin = end + 1;
  }
  key.shown = regfile::RootName(key.root);
  if (!key.subkey.empty()) key.shown += "\\" + key.subkey;
  return true;
}

}  // namespace regtool
