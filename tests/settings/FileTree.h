// A tree of HKEY_LOCAL_MACHINE from REGEDIT4 text, for tests of what the tools make of one.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "RegFileParser.h"
#include "RegFileTree.h"

namespace settingstest {

inline std::unique_ptr<toolsettings::CKeyNode> FileTree(const std::string& body) {
  std::vector<regfile::SRegOperation> operations;
  regfile::SRegParseError error;
  if (!regfile::CRegFileParser().Parse("REGEDIT4\n" + body, operations, error))
    throw std::runtime_error("line " + std::to_string(error.line) + ": " + error.message);
  auto machine = std::make_unique<toolsettings::CKeyNode>("HKEY_LOCAL_MACHINE");
  toolsettings::BuildFileTree(operations, *machine);
  return machine;
}

// The settings root and its Applications Settings key, as .reg lines.
constexpr char kRoot[] = "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane]\n";
constexpr char kApps[] =
    "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings]\n";
constexpr char kBilling[] =
    "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing]\n";
constexpr char kNetio[] =
    "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications "
    "Settings\\Billing\\netio]\n";

}  // namespace settingstest
