#include "KeyTreeWalk.h"

#include <vector>

#include "RegKey.h"
#include "RegKeyTree.h"

namespace regtool {

namespace {

// A key on the way down: its subkeys, listed whole before the first is entered (the
// store lists one key's subkeys in one go), and the next one to enter.
struct SLevel {
  CRegKey owned;  // empty for the top, which the caller owns
  HKEY key = nullptr;
  std::vector<std::string> subkeys;
  size_t next = 0;
  size_t pathLength = 0;
};

LONG Enter(HKEY key, CRegKey owned, size_t pathLength, std::vector<SLevel>& levels) {
  SLevel level;
  level.key = key;
  level.owned = std::move(owned);
  level.pathLength = pathLength;
  const LONG rc = ListSubkeys(key, level.subkeys);
  if (rc == ERROR_SUCCESS) levels.push_back(std::move(level));
  return rc;
}

}  // namespace

LONG WalkKeyTree(HKEY top, const std::string& topPath, const KeyVisitor& visit) {
  std::string path = topPath;
  LONG rc = visit(top, path, 0);
  std::vector<SLevel> levels;
  if (rc == ERROR_SUCCESS) rc = Enter(top, CRegKey(), path.size(), levels);
  while (rc == ERROR_SUCCESS && !levels.empty()) {
    SLevel& level = levels.back();
    if (level.next == level.subkeys.size()) {
      levels.pop_back();
      continue;
    }
    const std::string& name = level.subkeys[level.next++];
    CRegKey child;
    rc = RegOpenKeyExA(level.key, name.c_str(), 0, KEY_READ, child.Out());
    if (rc == ERROR_FILE_NOT_FOUND) {
      rc = ERROR_SUCCESS;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    path.resize(level.pathLength);
    path += '\\';
    path += name;
    const HKEY key = child.Get();
    rc = visit(key, path, levels.size());
    if (rc == ERROR_SUCCESS) rc = Enter(key, std::move(child), path.size(), levels);
  }
  return rc;
}

}  // namespace regtool
