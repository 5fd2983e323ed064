#include "KeyPlace.h"

#include <vector>

#include "NearestName.h"
#include "SettingsTree.h"
#include "logregistry/SettingNames.h"

namespace toolsettings {

namespace {

// How the names of path compare with those of a settings path, as far as both go.
enum class EMatch { kSame, kNear, kOther };

EMatch Compare(const std::vector<std::string>& names, const std::vector<std::string>& wanted) {
  EMatch match = EMatch::kSame;
  for (size_t i = 0; i < names.size() && i < wanted.size(); ++i) {
    if (SameName(names[i], wanted[i])) continue;
    if (NearestName(names[i], {wanted[i]}).empty()) return EMatch::kOther;
    match = EMatch::kNear;
  }
  return match;
}

std::string Join(const std::vector<std::string>& names, size_t from, size_t to) {
  std::string path;
  for (size_t i = from; i < to && i < names.size(); ++i)
    path += (path.empty() ? "" : "\\") + names[i];
  return path;
}

SKeyPlace Place(SKeyPlace::EKind kind) {
  SKeyPlace place;
  place.kind = kind;
  return place;
}

SKeyPlace InsideRoot(const std::vector<std::string>& names, size_t depth) {
  if (names.size() == depth) return Place(SKeyPlace::kRoot);
  if (!SameName(names[depth], kApplicationsSettingsKey)) return Place(SKeyPlace::kUnknownBelowRoot);
  if (names.size() == depth + 1) return Place(SKeyPlace::kApplicationsSettings);
  SKeyPlace place;
  place.application = names[depth + 1];
  place.kind = SKeyPlace::kApplication;
  if (names.size() == depth + 2) return place;
  place.module = names[depth + 2];
  place.kind = names.size() == depth + 3 ? SKeyPlace::kModule : SKeyPlace::kBelowModule;
  return place;
}

}  // namespace

SKeyPlace PlaceOf(const std::string& path) {
  const std::vector<std::string> names = SplitKeyPath(path);
  const std::vector<std::string> root = SplitKeyPath(kSettingsRootPath);
  const std::vector<std::string> service = SplitKeyPath(kEventServiceSettingsPath);
  const EMatch toRoot = Compare(names, root);
  const EMatch toService = Compare(names, service);
  if (toRoot == EMatch::kSame && names.size() >= root.size()) return InsideRoot(names, root.size());
  if (toService == EMatch::kSame && names.size() >= service.size())
    return Place(names.size() == service.size() ? SKeyPlace::kEventService
                                                : SKeyPlace::kBelowEventService);
  if (toRoot == EMatch::kSame || toService == EMatch::kSame) return Place(SKeyPlace::kAncestor);
  const std::vector<std::string>* meant = toRoot == EMatch::kNear      ? &root
                                          : toService == EMatch::kNear ? &service
                                                                       : nullptr;
  if (meant == nullptr) return Place(SKeyPlace::kOutside);
  SKeyPlace place = Place(SKeyPlace::kMisspelt);
  const size_t common = std::min(names.size(), meant->size());
  place.intended = Join(*meant, 0, common);
  if (names.size() > common) place.intended += "\\" + Join(names, common, names.size());
  return place;
}

std::string MachinePath(HKEY root, const std::string& subkey) {
  if (root != HKEY_CLASSES_ROOT) return subkey;
  return subkey.empty() ? "Software\\Classes" : "Software\\Classes\\" + subkey;
}

std::string ShownKey(const std::string& path) { return path.empty() ? "HKLM" : "HKLM\\" + path; }

bool KeyWithin(const std::string& path, const std::string& tree) {
  return SameName(path, tree) || (path.size() > tree.size() && path[tree.size()] == '\\' &&
                                  SameName(path.substr(0, tree.size()), tree));
}

bool KeyAbove(const std::string& path, const std::string& tree) {
  return path.size() < tree.size() && tree[path.size()] == '\\' &&
         SameName(tree.substr(0, path.size()), path);
}

}  // namespace toolsettings
