#include "ScopeDocument.h"

#include "KeyPlace.h"
#include "RegFileTree.h"
#include "RegFileWriter.h"
#include "logregistry/SettingNames.h"

namespace fleet {

namespace {

using toolsettings::CKeyNode;

bool WriteKey(regfile::CRegFileWriter& writer, const CKeyNode& key, const std::string& path,
              std::string& problem) {
  if (!writer.Key("HKEY_LOCAL_MACHINE\\" + path, problem)) return false;
  for (const toolsettings::SStoredValue& value : key.Values())
    if (!writer.Value(value.name, value.type, value.data, problem)) return false;
  for (const auto& subkey : key.Subkeys())
    if (!WriteKey(writer, *subkey, path + "\\" + subkey->Name(), problem)) return false;
  return true;
}

}  // namespace

bool OnlySettingsRoot(const std::vector<regfile::SRegOperation>& operations,
                      const std::string& source, std::string& problem) {
  bool named = false;
  for (const regfile::SRegOperation& operation : operations) {
    const std::string path = toolsettings::MachinePath(operation);
    const bool inside = toolsettings::KeyWithin(path, kSettingsRootPath);
    const bool leads = operation.kind == regfile::SRegOperation::CreateKey &&
                       toolsettings::KeyAbove(path, kSettingsRootPath);
    named = named || inside;
    if (inside || leads) continue;
    problem = source + ":" + std::to_string(operation.line) + ": " + toolsettings::ShownKey(path) +
              " is not one of Orvane's settings: a scope holds only " +
              toolsettings::ShownKey(kSettingsRootPath) + " and what lies below it";
    return false;
  }
  if (named) return true;
  problem = source + " names no key of " + toolsettings::ShownKey(kSettingsRootPath);
  return false;
}

bool ReadScopeDocument(const std::string& text, CKeyNode& hklm, std::string& problem) {
  std::vector<regfile::SRegOperation> operations;
  regfile::CRegFileParser parser;
  regfile::SRegParseError error;
  if (!parser.Parse(text, operations, error)) {
    problem = "line " + std::to_string(error.line) + ": " + error.message;
    return false;
  }
  if (!OnlySettingsRoot(operations, "the document", problem)) return false;
  toolsettings::BuildFileTree(operations, hklm);
  return true;
}

bool WriteScopeDocument(const CKeyNode& root, const std::string& path, std::string& text,
                        std::string& problem) {
  regfile::CRegFileWriter writer;
  if (!WriteKey(writer, root, path, problem)) return false;
  text = writer.Utf8Document();
  return true;
}

}  // namespace fleet
