#include "SettingsCheck.h"

#include <strings.h>

#include <string>
#include <utility>
#include <vector>

#include "KeyPlace.h"
#include "NearestName.h"
#include "TimeText.h"
#include "ValueText.h"
#include "logregistry/SettingNames.h"
#include "sinks/LogLevel.h"
#include "sinks/OutputTable.h"

namespace toolsettings {

namespace {

const char kOutputTypeNames[] = "0 nowhere, 1 console, 2 system log, 3 file, 4 debugger output";

std::string Quoted(const std::string& name) {
  return name.empty() ? std::string("the default value") : "\"" + name + "\"";
}

std::string Join(const std::string& path, const std::string& name) {
  return path.empty() ? name : path + "\\" + name;
}

// Which settings are read at a key of this place; false for a place that has none.
bool SettingsKeyOf(SKeyPlace::EKind kind, SettingsKey& key) {
  switch (kind) {
    case SKeyPlace::kRoot: key = SettingsKey::Root; return true;
    case SKeyPlace::kApplication: key = SettingsKey::Application; return true;
    case SKeyPlace::kModule: key = SettingsKey::Module; return true;
    case SKeyPlace::kEventService: key = SettingsKey::EventService; return true;
    default: return false;
  }
}

const SettingDefinition* Definition(SettingsKey key, const std::string& name) {
  for (const SettingDefinition& definition : kSettingDefinitions)
    if (definition.key == key && SameName(definition.name, name)) return &definition;
  return nullptr;
}

std::vector<std::string> NamesAt(SettingsKey key) {
  std::vector<std::string> names;
  for (const SettingDefinition& definition : kSettingDefinitions)
    if (definition.key == key) names.push_back(definition.name);
  return names;
}

const char* KeyDescription(SettingsKey key) {
  switch (key) {
    case SettingsKey::Root: return "the settings root";
    case SettingsKey::Application: return "an application's key";
    case SettingsKey::Module: return "a module's key";
    case SettingsKey::EventService: return "the event service's key";
  }
  return "";
}

// "an application's key and a module's key": where a known name is read, if anywhere.
std::string WhereRead(const std::string& name) {
  std::string where;
  for (const SettingDefinition& definition : kSettingDefinitions) {
    if (!SameName(definition.name, name)) continue;
    where += std::string(where.empty() ? "" : " and ") + KeyDescription(definition.key);
  }
  return where;
}

class CChecker {
 public:
  CChecker(const SCheckContext& context, std::vector<SFinding>& findings)
      : m_context(context), m_findings(findings) {}

  // The key and everything below it, one key at a time: a walk that keeps its way on the
  // heap, never the stack, however deep the tree.
  void Key(const CKeyNode& top, const std::string& topPath);
  void Value(SettingsKey key, const std::string& path, const SStoredValue& value,
             const CKeyNode* node);
  void Missing(const CKeyNode& hklm);

 private:
  void Add(const std::string& path, const std::string& message, int line) {
    m_findings.push_back({ShownKey(path), message, line});
  }
  void Known(const SettingDefinition& definition, const std::string& path,
             const SStoredValue& value, const CKeyNode* node);
  void Range(const SettingDefinition& definition, SettingsKey key, const std::string& path,
             const SStoredValue& value, DWORD number, const CKeyNode* node);
  // The key alone; whether what lies below it is checked too.
  bool KeyAlone(const CKeyNode& node, const std::string& path);
  void Unknown(SettingsKey key, const std::string& path, const SStoredValue& value);
  void ModuleKeySpelling(const CKeyNode& node, const std::string& path, const SKeyPlace& place);
  void FileWithoutName(const CKeyNode* root, const CKeyNode* application, const std::string& path);

  const SCheckContext& m_context;
  std::vector<SFinding>& m_findings;
};

void CChecker::Key(const CKeyNode& top, const std::string& topPath) {
  std::vector<std::pair<const CKeyNode*, std::string>> pending = {{&top, topPath}};
  while (!pending.empty()) {
    const CKeyNode& node = *pending.back().first;
    const std::string path = std::move(pending.back().second);
    pending.pop_back();
    if (!KeyAlone(node, path)) continue;
    // Last first, so that keys are checked, and their findings listed, in the tree's order.
    for (auto subkey = node.Subkeys().rbegin(); subkey != node.Subkeys().rend(); ++subkey)
      pending.emplace_back(subkey->get(), Join(path, (*subkey)->Name()));
  }
}

bool CChecker::KeyAlone(const CKeyNode& node, const std::string& path) {
  const SKeyPlace place = PlaceOf(path);
  switch (place.kind) {
    case SKeyPlace::kMisspelt:
      Add(path,
          "looks like a misspelling of " + ShownKey(place.intended) +
              ": Orvane reads its settings there, never here",
          node.Line());
      return false;
    case SKeyPlace::kUnknownBelowRoot: {
      const std::string nearest = NearestName(node.Name(), {kApplicationsSettingsKey});
      Add(path,
          "Orvane reads no key \"" + node.Name() + "\" here" +
              (nearest.empty() ? "" : "; did you mean \"" + nearest + "\"?"),
          node.Line());
      return false;
    }
    case SKeyPlace::kBelowModule:
      Add(path, "Orvane reads no key below a module's key", node.Line());
      return false;
    case SKeyPlace::kBelowEventService:
      Add(path, "the event service reads no key below its own", node.Line());
      return false;
    case SKeyPlace::kApplicationsSettings:
      for (const SStoredValue& value : node.Values()) {
        if (value.name.empty() && value.type == REG_SZ &&
            value.data.find_first_not_of('\0') == std::string::npos)
          continue;
        Add(path,
            Quoted(value.name) +
                " is not read: an application's settings go in its own key below this one",
            value.line);
      }
      break;
    case SKeyPlace::kModule: ModuleKeySpelling(node, path, place); break;
    default: break;
  }
  SettingsKey key;
  if (SettingsKeyOf(place.kind, key))
    for (const SStoredValue& value : node.Values()) Value(key, path, value, &node);
  return true;
}

void CChecker::Value(SettingsKey key, const std::string& path, const SStoredValue& value,
                     const CKeyNode* node) {
  if (const SettingDefinition* definition = Definition(key, value.name))
    return Known(*definition, path, value, node);
  // orvane-reg add KEY leaves an empty default value: nothing to say about it.
  if (value.name.empty() && value.type == REG_SZ &&
      value.data.find_first_not_of('\0') == std::string::npos)
    return;
  Unknown(key, path, value);
}

void CChecker::Unknown(SettingsKey key, const std::string& path, const SStoredValue& value) {
  if (value.name.empty())
    return Add(path, "the default value is not a setting: it is never read", value.line);
  const std::string elsewhere = WhereRead(value.name);
  if (!elsewhere.empty())
    return Add(path, Quoted(value.name) + " is read only at " + elsewhere + ", not here",
               value.line);
  std::string nearest = NearestName(value.name, NamesAt(key));
  if (nearest.empty()) {
    std::vector<std::string> all;
    for (const SettingDefinition& definition : kSettingDefinitions) all.push_back(definition.name);
    nearest = NearestName(value.name, all);
  }
  Add(path,
      Quoted(value.name) + " is not a setting Orvane reads" +
          (nearest.empty() ? "" : "; did you mean \"" + nearest + "\"?"),
      value.line);
}

void CChecker::Known(const SettingDefinition& definition, const std::string& path,
                     const SStoredValue& value, const CKeyNode* node) {
  const std::string name = Quoted(definition.name);
  if (value.type != definition.type && value.type != definition.alsoType) {
    std::string hint;
    if (definition.type == REG_DWORD && value.type == REG_SZ)
      hint = " (store a number with /t REG_DWORD)";
    return Add(path,
               name + " is " + regtool::TypeName(value.type) + ", but Orvane reads it only as " +
                   regtool::TypeName(definition.type) + ": it counts as absent" + hint,
               value.line);
  }
  if (definition.type != REG_DWORD) {
    std::string text;
    if (definition.meaning == SettingMeaning::EventFormat && ReadString(&value, text) &&
        strcasecmp(text.c_str(), "auto") != 0 && strcasecmp(text.c_str(), "journal") != 0 &&
        strcasecmp(text.c_str(), "rfc3164") != 0 && strcasecmp(text.c_str(), "rfc5424") != 0)
      Add(path,
          name + " \"" + text + "\" is none of auto, journal, rfc3164, rfc5424: it counts as auto",
          value.line);
    return;
  }
  DWORD number = 0;
  if (!ReadDword(&value, number))
    return Add(path,
               name + " is a REG_DWORD of " + std::to_string(value.data.size()) +
                   " bytes, not 4: it counts as absent",
               value.line);
  Range(definition, definition.key, path, value, number, node);
}

void CChecker::Range(const SettingDefinition& definition, SettingsKey key, const std::string& path,
                     const SStoredValue& value, DWORD number, const CKeyNode* node) {
  const std::string named = std::string(definition.name) + " " + std::to_string(number);
  switch (definition.meaning) {
    case SettingMeaning::Period:
      if (number == 0)
        Add(path, named + " makes every process reload its settings back to back", value.line);
      return;
    case SettingMeaning::OutputType: {
      const OutputType type = OutputTypeFromStored(number);
      if (type == OutputType::UseRoot && key == SettingsKey::Root)
        return Add(path,
                   named +
                       " (\"the root's\") means something only at an application's key: "
                       "here it selects no output",
                   value.line);
      if (type == OutputType::UseRoot || OutputRowOf(type) != nullptr) return;
      return Add(path,
                 named + " is no output type (" + kOutputTypeNames + "): it selects no output",
                 value.line);
    }
    case SettingMeaning::Level:
    case SettingMeaning::TemporaryLevel:
      if (number > static_cast<DWORD>(kMaxLevel))
        Add(path,
            named + " is above " + std::to_string(kMaxLevel) + ": it counts as " +
                std::to_string(kMaxLevel),
            value.line);
      if (definition.meaning == SettingMeaning::TemporaryLevel && node != nullptr &&
          node->Value(kTemporaryLogLevelUntilSetting) == nullptr)
        Add(path,
            std::string(definition.name) + " without " + kTemporaryLogLevelUntilSetting +
                " is ignored",
            value.line);
      return;
    case SettingMeaning::Expiry: {
      if (node == nullptr) return;
      if (node->Value(kTemporaryLogLevelSetting) == nullptr)
        return Add(
            path,
            std::string(definition.name) + " without " + kTemporaryLogLevelSetting + " is ignored",
            value.line);
      if (static_cast<long long>(number) > m_context.now) return;
      const SKeyPlace place = PlaceOf(path);
      const std::string target =
          place.application + (place.kind == SKeyPlace::kModule ? "/" + place.module : "");
      return Add(path,
                 "the temporary level expired at " + UtcText(number) +
                     " and is ignored (orvane-ctl clear " + target + " removes it)",
                 value.line);
    }
    default: return;
  }
}

void CChecker::ModuleKeySpelling(const CKeyNode& node, const std::string& path,
                                 const SKeyPlace& place) {
  for (const SRegisteredModule& registered : m_context.registered) {
    if (!SameName(registered.application, place.application) || registered.module == node.Name() ||
        !SameName(registered.module, node.Name()))
      continue;
    return Add(path,
               "the module key \"" + node.Name() + "\" differs from the module \"" +
                   registered.module + "\" that " + registered.application +
                   " registered only in letter case: its level goes to a module named \"" +
                   node.Name() + "\", and \"" + registered.module +
                   "\" follows the application's level; name the key \"" + registered.module + "\"",
               node.Line());
  }
}

// The file output needs a name, from the application's key or the root.
void CChecker::FileWithoutName(const CKeyNode* root, const CKeyNode* application,
                               const std::string& path) {
  DWORD type = 0;
  bool typed = ReadDword(root->Value(kOutputLoggerTypeSetting), type);
  std::string file;
  ReadString(root->Value(kOutputFilenameSetting), file);
  if (application != nullptr) {
    DWORD own = 0;
    if (ReadDword(application->Value(kOutputLoggerTypeSetting), own) &&
        OutputTypeFromStored(own) != OutputType::UseRoot) {
      type = own;
      typed = true;
    }
    ReadString(application->Value(kOutputFilenameSetting), file);
  }
  if (!typed || OutputTypeFromStored(type) != OutputType::File || !file.empty()) return;
  if (application != nullptr)
    return Add(path,
               std::string("output type 3 (file) with no ") + kOutputFilenameSetting +
                   " here or at the root: no file is opened, and lines stay on the output a "
                   "process starts with",
               0);
  Add(path,
      std::string("output type 3 (file) with no ") + kOutputFilenameSetting +
          ": an application without a key of its own opens no file, and its lines stay on "
          "the output a process starts with",
      0);
  m_findings.back().onlyWithoutKey = true;
}

void CChecker::Missing(const CKeyNode& hklm) {
  const CKeyNode* root = hklm.Find(kSettingsRootPath);
  if (root == nullptr) return Add(kSettingsRootPath, "does not exist: no setting applies", 0);
  const std::string applicationsPath = Join(kSettingsRootPath, kApplicationsSettingsKey);
  const CKeyNode* applications = root->Subkey(kApplicationsSettingsKey);
  if (applications == nullptr)
    return Add(applicationsPath,
               "does not exist: no output is ever selected and no application's or module's "
               "level applies (orvane-reg add \"" +
                   ShownKey(applicationsPath) + "\" /f)",
               0);
  FileWithoutName(root, nullptr, kSettingsRootPath);
  for (const auto& application : applications->Subkeys())
    FileWithoutName(root, application.get(), Join(applicationsPath, application->Name()));
}

}  // namespace

std::vector<SFinding> CheckTree(const CKeyNode& hklm, const SCheckContext& context) {
  std::vector<SFinding> findings;
  CChecker checker(context, findings);
  if (context.reportMissing) checker.Missing(hklm);
  for (const auto& subkey : hklm.Subkeys()) checker.Key(*subkey, subkey->Name());
  return findings;
}

namespace {

// The key alone, and with it the value if one is given, with nothing about what the key
// holds besides.
std::vector<SFinding> CheckOne(const std::string& path, const SStoredValue* value,
                               const SCheckContext& context) {
  std::vector<SFinding> findings;
  CChecker checker(context, findings);
  const SKeyPlace place = PlaceOf(path);
  SettingsKey key;
  if (SettingsKeyOf(place.kind, key)) {
    if (value != nullptr) checker.Value(key, path, *value, nullptr);
  } else if (place.kind != SKeyPlace::kOutside && place.kind != SKeyPlace::kAncestor) {
    const std::vector<std::string> names = SplitKeyPath(path);
    CKeyNode node(names.empty() ? "" : names.back());
    if (value != nullptr) node.SetValue(*value);
    checker.Key(node, path);
  }
  return findings;
}

}  // namespace

std::vector<SFinding> CheckKey(const std::string& path, const SCheckContext& context) {
  return CheckOne(path, nullptr, context);
}

std::vector<SFinding> CheckValue(const std::string& path, const SStoredValue& value,
                                 const SCheckContext& context) {
  return CheckOne(path, &value, context);
}

}  // namespace toolsettings
