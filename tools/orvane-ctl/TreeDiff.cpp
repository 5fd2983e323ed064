#include "TreeDiff.h"

#include <utility>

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

// The key and everything below it made, each key before its values and its subkeys.
void AddWhole(const CKeyNode& top, const std::string& topPath, std::vector<STreeChange>& changes) {
  std::vector<std::pair<const CKeyNode*, std::string>> pending = {{&top, topPath}};
  while (!pending.empty()) {
    const CKeyNode& wanted = *pending.back().first;
    const std::string path = std::move(pending.back().second);
    pending.pop_back();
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
    for (auto subkey = wanted.Subkeys().rbegin(); subkey != wanted.Subkeys().rend(); ++subkey)
      pending.emplace_back(subkey->get(), Below(path, (*subkey)->Name()));
  }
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
  // The pairs of keys still to compare, the next on top: a walk that keeps its way on the
  // heap, never the stack, however deep the trees.
  struct SPair {
    const CKeyNode* current;
    const CKeyNode* wanted;
    std::string path;
  };
  std::vector<SPair> pending = {{current, wanted, path}};
  while (!pending.empty()) {
    const SPair pair = std::move(pending.back());
    pending.pop_back();
    if (pair.current == nullptr && pair.wanted == nullptr) continue;
    if (pair.wanted == nullptr ||
        (pair.current != nullptr && pair.current->Name() != pair.wanted->Name())) {
      STreeChange remove;
      remove.kind = STreeChange::kDeleteKey;
      remove.path = Respelt(pair.path, pair.current->Name());
      changes.push_back(remove);
      if (pair.wanted != nullptr)
        AddWhole(*pair.wanted, Respelt(pair.path, pair.wanted->Name()), changes);
      continue;
    }
    if (pair.current == nullptr) {
      AddWhole(*pair.wanted, pair.path, changes);
      continue;
    }
    DiffValues(*pair.current, *pair.wanted, pair.path, changes);
    // Pushed in reverse of the order they are compared in: first the keys to delete, then
    // the wanted keys, each in the tree's order.
    const auto& wantedKeys = pair.wanted->Subkeys();
    for (auto subkey = wantedKeys.rbegin(); subkey != wantedKeys.rend(); ++subkey)
      pending.push_back({pair.current->Subkey((*subkey)->Name()), subkey->get(),
                         Below(pair.path, (*subkey)->Name())});
    const auto& currentKeys = pair.current->Subkeys();
    for (auto subkey = currentKeys.rbegin(); subkey != currentKeys.rend(); ++subkey)
      if (pair.wanted->Subkey((*subkey)->Name()) == nullptr)
        pending.push_back({subkey->get(), nullptr, Below(pair.path, (*subkey)->Name())});
  }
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
