// Every key of a tree, each before its subkeys, the subkeys in the store's order. The walk
// keeps its way down on the heap, so a deep tree costs memory, never the stack.
#pragma once

#include <orvane/platform/registry.h>

#include <cstddef>
#include <functional>
#include <string>

namespace regtool {

// Windows' limit on the depth of a key: a path of more names is refused by the store, so
// the tools neither show nor export a key below it.
constexpr size_t kMaxKeyDepth = 512;

// path: topPath, then "\name" for each level below top; depth: 0 for top. The first result
// other than ERROR_SUCCESS, of the visitor or of reading the tree, ends the walk and is its
// result. Subkeys deleted while the walk runs are skipped.
using KeyVisitor = std::function<LONG(HKEY key, const std::string& path, size_t depth)>;
LONG WalkKeyTree(HKEY top, const std::string& topPath, const KeyVisitor& visit);

}  // namespace regtool
