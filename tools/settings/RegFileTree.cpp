#include "RegFileTree.h"

#include <fstream>
#include <sstream>

#include "ErrorText.h"
#include "KeyPlace.h"
#include "KeyTreeWalk.h"
#include "RootedKeyPath.h"

namespace toolsettings {

namespace {

// The first key of a rooted path that lies deeper than a key path reaches, as the file
// names it; "" when the whole path is within reach. The store refuses to make such a key,
// so a file that names one is refused whole, before anything is changed.
std::string KeyTooDeep(const std::string& rootedPath) {
  HKEY root = nullptr;
  std::string subkey;
  regfile::SplitRootedPath(rootedPath, root, subkey);
  const std::vector<std::string> names = SplitKeyPath(subkey);
  if (names.size() <= regtool::kMaxKeyDepth) return "";
  std::string shown = rootedPath.substr(0, rootedPath.find('\\'));
  for (size_t level = 0; level <= regtool::kMaxKeyDepth; ++level) shown += "\\" + names[level];
  return shown;
}

}  // namespace

bool LoadRegFile(const std::string& path, std::vector<regfile::SRegOperation>& operations,
                 std::string& problem, std::vector<std::string>* warnings, unsigned codePage) {
  regfile::CRegFileParser parser;
  if (codePage != 0 && !parser.SetCodePage(codePage)) {
    problem = "The code page " + std::to_string(codePage) +
              " is not one this system reads as an ANSI code page.";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  if (in) content << in.rdbuf();
  if (!in || in.bad()) {
    problem = "Cannot read \"" + path + "\".";
    return false;
  }
  regfile::SRegParseError error;
  if (!parser.Parse(content.str(), operations, error)) {
    problem = path + ":" + std::to_string(error.line) + ": " + error.message;
    return false;
  }
  for (const regfile::SRegOperation& operation : operations) {
    const std::string deep = KeyTooDeep(operation.key);
    if (deep.empty()) continue;
    problem = path + ":" + std::to_string(operation.line) + ": " + regtool::KeyTooDeep(deep);
    return false;
  }
  if (warnings)
    for (const regfile::SRegParseWarning& warning : parser.Warnings())
      warnings->push_back(path + ":" + std::to_string(warning.line) + ": " + warning.message);
  return true;
}

std::string MachinePath(const regfile::SRegOperation& operation) {
  HKEY root = HKEY_LOCAL_MACHINE;
  std::string subkey;
  regfile::SplitRootedPath(operation.key, root, subkey);
  if (!subkey.empty() && subkey.back() == '\\') subkey.pop_back();
  return MachinePath(root, subkey);
}

void BuildFileTree(const std::vector<regfile::SRegOperation>& operations, CKeyNode& hklm) {
  for (const regfile::SRegOperation& operation : operations) {
    const std::string path = MachinePath(operation);
    switch (operation.kind) {
      case regfile::SRegOperation::CreateKey: hklm.AddPath(path, operation.line); break;
      case regfile::SRegOperation::SetValue:
        hklm.AddPath(path, operation.line)
            .SetValue({operation.name, operation.type, operation.data, operation.line});
        break;
      case regfile::SRegOperation::DeleteValue:
        if (CKeyNode* key = const_cast<CKeyNode*>(hklm.Find(path)))
          key->RemoveValue(operation.name);
        break;
      case regfile::SRegOperation::DeleteTree: {
        const size_t cut = path.rfind('\\');
        const std::string parent = cut == std::string::npos ? "" : path.substr(0, cut);
        const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        if (CKeyNode* key = const_cast<CKeyNode*>(hklm.Find(parent))) key->RemoveSubkey(name);
        break;
      }
    }
  }
}

}  // namespace toolsettings
