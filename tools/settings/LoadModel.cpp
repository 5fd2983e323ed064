#include "LoadModel.h"

#include "KeyPlace.h"
#include "logregistry/SettingNames.h"
#include "sinks/LogLevel.h"

namespace toolsettings {

namespace {

int ClampLevel(DWORD value) {
  return value > static_cast<DWORD>(kMaxLevel) ? kMaxLevel : static_cast<int>(value);
}

SSource From(const std::string& path, const SStoredValue* value) {
  return {ShownKey(path), value->name};
}

bool Dword(const CKeyNode& key, const std::string& path, const char* name, SSetting<DWORD>& out) {
  const SStoredValue* value = key.Value(name);
  if (!ReadDword(value, out.value)) return false;
  out.source = From(path, value);
  return true;
}

// A flag is cleared at each load, then set when present and not 0.
SSetting<bool> Flag(const CKeyNode& key, const std::string& path, const char* name) {
  SSetting<DWORD> number;
  SSetting<bool> flag;
  if (Dword(key, path, name, number)) flag = {number.value != 0, number.source};
  return flag;
}

bool String(const CKeyNode& key, const std::string& path, const char* name,
            SSetting<std::string>& out) {
  const SStoredValue* value = key.Value(name);
  if (!ReadString(value, out.value)) return false;
  out.source = From(path, value);
  return true;
}

STemporaryLevel Temporary(const CKeyNode& key, const std::string& path, long long now) {
  STemporaryLevel temporary;
  SSetting<DWORD> level, until;
  if (!Dword(key, path, kTemporaryLogLevelSetting, level) ||
      !Dword(key, path, kTemporaryLogLevelUntilSetting, until))
    return temporary;
  temporary.level = ClampLevel(level.value);
  temporary.until = until.value;
  temporary.source = level.source;
  temporary.inForce = temporary.until > now;
  return temporary;
}

void ReadGlobal(const CKeyNode& root, SLoadModel& model) {
  model.reloadTime.value = kDefaultReloadTimeMs;
  Dword(root, kSettingsRootPath, kReloadTimeSetting, model.reloadTime);
  model.truncate = Flag(root, kSettingsRootPath, kTruncateOutputFileSetting);
  model.timestamp = Flag(root, kSettingsRootPath, kTimestampSetting);
  model.threadId = Flag(root, kSettingsRootPath, kThreadIdSetting);
  model.suppressUnknown = Flag(root, kSettingsRootPath, kSuppressUnknownApplicationsSetting);
  SSetting<DWORD> type;
  if (Dword(root, kSettingsRootPath, kOutputLoggerTypeSetting, type))
    model.outputType = {OutputTypeFromStored(type.value), type.source};
  String(root, kSettingsRootPath, kOutputFilenameSetting, model.outputFile);
}

void ReadApplication(const CKeyNode& application, const std::string& path, long long now,
                     SLoadModel& model) {
  SSetting<DWORD> number;
  if (Dword(application, path, kOutputLoggerTypeSetting, number) &&
      OutputTypeFromStored(number.value) != OutputType::UseRoot)
    model.outputType = {OutputTypeFromStored(number.value), number.source};
  String(application, path, kOutputFilenameSetting, model.outputFile);
  if (Dword(application, path, kDefaultLogLevelSetting, number))
    model.applicationLevel = {ClampLevel(number.value), number.source};
  model.applicationTemporary = Temporary(application, path, now);
  for (const auto& module : application.Subkeys()) {
    const std::string modulePath = path + "\\" + module->Name();
    SModuleSettings settings;
    settings.keyName = module->Name();
    settings.level = model.applicationLevel;
    if (Dword(*module, modulePath, kDefaultLogLevelSetting, number))
      settings.level = {ClampLevel(number.value), number.source};
    settings.temporary = Temporary(*module, modulePath, now);
    model.modules.push_back(settings);
  }
}

}  // namespace

SSetting<int> SLoadModel::LevelOf(const std::string& module, bool* temporary) const {
  const SModuleSettings* own = nullptr;
  for (const SModuleSettings& settings : modules)
    if (settings.keyName == module) own = &settings;
  const STemporaryLevel* inForce = nullptr;
  if (own != nullptr && own->temporary.inForce)
    inForce = &own->temporary;
  else if (applicationTemporary.inForce)
    inForce = &applicationTemporary;
  if (temporary != nullptr) *temporary = inForce != nullptr;
  if (inForce != nullptr) return {inForce->level, inForce->source};
  return own != nullptr ? own->level : applicationLevel;
}

const SModuleSettings* SLoadModel::KeyOnlyWithoutCase(const std::string& module) const {
  for (const SModuleSettings& settings : modules)
    if (settings.keyName != module && SameName(settings.keyName, module)) return &settings;
  return nullptr;
}

SLoadModel ModelLoad(const CKeyNode& hklm, const std::string& application, long long now) {
  SLoadModel model;
  model.outputType.value = OutputType::NotRead;
  model.applicationLevel.value = kDefaultLogLevel;
  model.reloadTime.value = kDefaultReloadTimeMs;
  const CKeyNode* root = hklm.Find(kSettingsRootPath);
  model.rootExists = root != nullptr;
  if (root == nullptr) return model;
  ReadGlobal(*root, model);
  const CKeyNode* applications = root->Subkey(kApplicationsSettingsKey);
  model.applicationsExist = applications != nullptr;
  if (applications == nullptr || application.empty()) return model;
  // The application's key is found as the store finds any key: without letter case.
  const CKeyNode* own = applications->Subkey(application);
  model.applicationExists = own != nullptr;
  if (own == nullptr) return model;
  model.applicationKeyName = own->Name();
  ReadApplication(
      *own, std::string(kSettingsRootPath) + "\\" + kApplicationsSettingsKey + "\\" + own->Name(),
      now, model);
  return model;
}

}  // namespace toolsettings
