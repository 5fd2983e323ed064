#include "TreeDiff.h"

#include "KeyPlace.h"
#include "RegKey.h"
#include "ValueText.h"

namespace ctl {

namespace {

using toolsettings::CKeyNode;
using toolsettings::SStoredValue;

std::string Below(const std::string& path, const std::string& name) {
  return path.empty() ? name : path + "\\" + name;
}

// The path with its last name spelt as wanted.
std::string Respelt(const std::string& path, const std::string& name) {
  const size_t cut = path.rfind('\\');
  return cut == std::string::npos ? name : path.substr(0, cut + 1) + name;
}

void AddWhole(const CKeyNode& wanted, const std::string& path, std::vector<STreeChange>& changes) {
  STreeChange key;
  key.kind = STreeChange::kAddKey;
  key.path = path;
  changes.push_back(key);
  for (const SStoredValue& value : wanted.Values()) {
    STreeChange set;
    set.kind = STreeChange::kSetValue;
    set.path = path;
    set.value = value;
    changes.push_back(set);
  }
  for (const auto& subkey : wanted.Subkeys())
    AddWhole(*subkey, Below(path, subkey->Name()), changes);
}

void DiffValues(const CKeyNode& current, const CKeyNode& wanted, const std::string& path,
                std::vector<STreeChange>& changes) {
  for (const SStoredValue& value : current.Values()) {
    const SStoredValue* kept = wanted.Value(value.name);
    if (kept != nullptr && kept->name == value.name) continue;
    STreeChange remove;
    remove.kind = STreeChange::kDeleteValue;
    remove.path = path;
    remove.value = value;
    changes.push_back(remove);
  }
  for (const SStoredValue& value : wanted.Values()) {
    const SStoredValue* old = current.Value(value.name);
    const bool sameName = old != nullptr && old->name == value.name;
    if (sameName && old->type == value.type && old->data == value.data) continue;
    STreeChange set;
    set.kind = STreeChange::kSetValue;
    set.path = path;
    set.value = value;
    set.replaces = sameName;
    if (sameName) set.previous = *old;
    changes.push_back(set);
  }
}

std::string ValueText(const SStoredValue& value) {
  return regtool::TypeName(value.type) + " " + regtool::FormatData(value.type, value.data);
}

std::string ValueName(const SStoredValue& value) {
  return value.name.empty() ? "(Default)" : value.name;
}

}  // namespace

void DiffTrees(const CKeyNode* current, const CKeyNode* wanted, const std::string& path,
               std::vector<STreeChange>& changes) {
  if (current == nullptr && wanted == nullptr) return;
  if (wanted == nullptr || (current != nullptr && current->Name() != wanted->Name())) {
    STreeChange remove;
    remove.kind = STreeChange::kDeleteKey;
    remove.path = Respelt(path, current->Name());
    changes.push_back(remove);
    if (wanted != nullptr) AddWhole(*wanted, Respelt(path, wanted->Name()), changes);
    return;
  }
  if (current == nullptr) return AddWhole(*wanted, path, changes);
  DiffValues(*current, *wanted, path, changes);
  for (const auto& subkey : current->Subkeys())
    if (wanted->Subkey(subkey->Name()) == nullptr)
      DiffTrees(subkey.get(), nullptr, Below(path, subkey->Name()), changes);
  for (const auto& subkey : wanted->Subkeys())
    DiffTrees(current->Subkey(subkey->Name()), subkey.get(), Below(path, subkey->Name()), changes);
}

std::string DescribeChange(const STreeChange& change) {
  const std::string key = toolsettings::ShownKey(change.path);
  switch (change.kind) {
    case STreeChange::kAddKey: return "+ " + key;
    case STreeChange::kDeleteKey: return "- " + key;
    case STreeChange::kSetValue:
      if (change.replaces)
        return "~ " + key + "  " + ValueName(change.value) + ": " + ValueText(change.previous) +
               " -> " + ValueText(change.value);
      return "+ " + key + "  " + ValueName(change.value) + ": " + ValueText(change.value);
    case STreeChange::kDeleteValue:
      return "- " + key + "  " + ValueName(change.value) + ": " + ValueText(change.value);
  }
  return "";
}

LONG ApplyChange(const STreeChange& change) {
  if (change.kind == STreeChange::kDeleteKey)
    return RegDeleteTreeA(HKEY_LOCAL_MACHINE, change.path.c_str());
  regtool::CRegKey key;
  const LONG rc =
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, change.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  const SStoredValue& value = change.value;
  switch (change.kind) {
    case STreeChange::kSetValue:
      return RegSetValueExA(key.Get(), value.name.c_str(), 0, value.type,
                            reinterpret_cast<const BYTE*>(value.data.data()),
                            static_cast<DWORD>(value.data.size()));
    case STreeChange::kDeleteValue: return RegDeleteValueA(key.Get(), value.name.c_str());
    default: return ERROR_SUCCESS;
  }
}

}  // namespace ctl
