#include "RegistryName.h"

#include <cstring>

namespace orvane_registry {

std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

LONG SplitKeyPath(const char* path, bool leadingAllowed, std::vector<std::string>& names) {
  names.clear();
  if (path == nullptr) return ERROR_SUCCESS;
  std::string_view rest(path);
  if (!rest.empty() && rest.front() == '\\') {
    if (!leadingAllowed) return ERROR_BAD_PATHNAME;
    rest.remove_prefix(1);
  }
  while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  while (!rest.empty()) {
    const size_t cut = rest.find('\\');
    const std::string_view name = rest.substr(0, cut);
    if (name.empty()) return ERROR_BADKEY;
    if (name.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    if (names.size() == kMaxPathDepth) return ERROR_INVALID_PARAMETER;
    names.emplace_back(name);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return ERROR_SUCCESS;
}

LONG CheckValueName(const char* name, std::string& out) {
  if (name == nullptr) {
    out.clear();
    return ERROR_SUCCESS;
  }
  const size_t length = std::strlen(name);
  if (length > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  out.assign(name, length);
  return ERROR_SUCCESS;
}

}  // namespace orvane_registry
