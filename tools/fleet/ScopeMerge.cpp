#include "ScopeMerge.h"

#include "KeyPlace.h"
#include "RaiseRecord.h"
#include "ScopeDocument.h"
#include "logregistry/SettingNames.h"

namespace fleet {

namespace {

using toolsettings::CKeyNode;

toolsettings::SStoredValue Dword(const char* name, unsigned long long number) {
  const auto value = static_cast<DWORD>(number);
  std::string data(4, '\0');
  for (size_t i = 0; i < 4; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return {name, REG_DWORD, data};
}

bool AddScopeSettings(const std::string& scope, const std::string& document, CKeyNode& hklm,
                      std::string& problem) {
  CKeyNode published("HKEY_LOCAL_MACHINE");
  if (!ReadScopeDocument(document, published, problem)) {
    problem = "the settings of " + scope + " are refused: " + problem;
    return false;
  }
  if (const CKeyNode* root = published.Find(kSettingsRootPath))
    OverlayTree(hklm.AddPath(kSettingsRootPath), *root);
  return true;
}

}  // namespace

void OverlayTree(CKeyNode& into, const CKeyNode& from) {
  for (const toolsettings::SStoredValue& value : from.Values()) into.SetValue(value);
  for (const auto& subkey : from.Subkeys()) OverlayTree(into.AddSubkey(subkey->Name()), *subkey);
}

bool MergeScopes(const std::map<std::string, std::string>& records, const CFleetLayout& layout,
                 const std::vector<std::string>& scopes, CKeyNode& hklm, SMergeResult& result,
                 std::string& problem) {
  result = SMergeResult();
  // Raises by target, in letter case as the store compares names: the last scope's wins.
  std::map<std::string, std::pair<std::string, SRaiseRecord>> raises;
  for (const std::string& scope : scopes) {
    const auto settings = records.find(layout.SettingsKey(scope));
    if (settings != records.end()) {
      if (!AddScopeSettings(scope, settings->second, hklm, problem)) return false;
      result.anySettings = true;
    }
    const std::string prefix = layout.RaisePrefix(scope);
    for (auto it = records.lower_bound(prefix);
         it != records.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      SRaiseRecord raise;
      if (!raise.FromJson(it->second, problem)) {
        problem = it->first + " is refused: " + problem;
        return false;
      }
      std::string target;
      for (const char c : raise.Target())
        target += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      raises[target] = {scope, raise};
    }
  }
  const std::string applications = std::string(kSettingsRootPath) + "\\" + kApplicationsSettingsKey;
  for (const auto& entry : raises) {
    const SRaiseRecord& raise = entry.second.second;
    CKeyNode* key = const_cast<CKeyNode*>(hklm.Find(applications));
    if (key == nullptr) {
      result.notes.push_back("the raise of " + raise.Target() + " in " + entry.second.first +
                             " is not applied: the settings have no " +
                             toolsettings::ShownKey(applications));
      continue;
    }
    CKeyNode& target = raise.module.empty() ? key->AddSubkey(raise.application)
                                            : key->AddPath(raise.application + "\\" + raise.module);
    target.SetValue(Dword(kTemporaryLogLevelSetting, static_cast<unsigned>(raise.level)));
    target.SetValue(
        Dword(kTemporaryLogLevelUntilSetting, static_cast<unsigned long long>(raise.until)));
  }
  return true;
}

}  // namespace fleet
