#include "ImportVerb.h"

#include <utility>

#include "ErrorText.h"
#include "RegFileParser.h"
#include "RegFileTree.h"
#include "RegKey.h"
#include "RootedKeyPath.h"
#include "SettingsCheck.h"
#include "StoreTransaction.h"
#include "TimeText.h"

namespace regtool {

namespace {

const SVerbSyntax kSyntax = {
    "import",
    {"FILE"},
    {{"codepage", true, true}},
    "orvane-reg import FILE [/codepage:N]",
    "Applies a .reg file: REGEDIT4, or \"Windows Registry Editor Version 5.00\" in\n"
    "UTF-16LE or UTF-8. The whole file is one transaction: on the first problem, which\n"
    "is reported with the file's line, nothing is imported.\n"
    "\n"
    "  /codepage:N   the ANSI code page of a REGEDIT4 file's text: 1252 (Windows-1252) when\n"
    "                not given, 1251 for Cyrillic, 932 for Japanese, 65001 for UTF-8, ...\n"
    "                A REGEDIT4 file that starts with UTF-8's byte-order mark is UTF-8.\n"
    "\n"
    "A key line whose name starts with '-' deletes the key: the values that follow it are\n"
    "skipped, with a warning, as regedit skips them.\n"};

// The number of /codepage:N; false for text that is not one.
bool ParseCodePage(const std::string& text, unsigned& number) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  number = static_cast<unsigned>(std::stoul(text));
  return number > 0;
}

// One operation of the file; current is the key that the file's values go to.
LONG Apply(const regfile::SRegOperation& operation, CRegKey& current) {
  HKEY root;
  std::string subkey;
  regfile::SplitRootedPath(operation.key, root, subkey);
  switch (operation.kind) {
    case regfile::SRegOperation::CreateKey: {
      CRegKey opened;
      const LONG rc = RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_ALL_ACCESS, nullptr, opened.Out(), nullptr);
      if (rc == ERROR_SUCCESS) current = std::move(opened);
      return rc;
    }
    case regfile::SRegOperation::DeleteTree: {
      const LONG rc = subkey.empty() ? ERROR_ACCESS_DENIED : RegDeleteTreeA(root, subkey.c_str());
      return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;  // regedit: nothing to delete
    }
    case regfile::SRegOperation::SetValue:
      return RegSetValueExA(current.Get(), operation.name.c_str(), 0, operation.type,
                            reinterpret_cast<const BYTE*>(operation.data.data()),
                            static_cast<DWORD>(operation.data.size()));
    case regfile::SRegOperation::DeleteValue: {
      const LONG rc = RegDeleteValueA(current.Get(), operation.name.c_str());
      return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
    }
  }
  return ERROR_INVALID_PARAMETER;
}

}  // namespace

CImportVerb::CImportVerb(CToolOutput& output) : CRegVerb(output, kSyntax) {}

int CImportVerb::Run(const CRegArguments& arguments) {
  const std::string& file = arguments.Positional(0);
  unsigned codePage = 0;
  if (arguments.Has("codepage") && !ParseCodePage(arguments.Value("codepage"), codePage))
    return m_output.Fail("Invalid syntax: the code page \"" + arguments.Value("codepage") +
                         "\" is not a number.");
  std::vector<regfile::SRegOperation> operations;
  std::vector<std::string> warnings;
  std::string problem;
  if (!toolsettings::LoadRegFile(file, operations, problem, &warnings, codePage))
    return m_output.Fail(problem);
  std::string shown;  // written at once: standard error is unbuffered
  for (const std::string& warning : warnings) shown += "WARNING: " + Printable(warning) + "\n";
  m_output.Err() << shown << std::flush;

  const bool storeExisted = m_output.StoreExists();
  CStoreTransaction transaction;
  if (transaction.Status() != ERROR_SUCCESS) return m_output.StoreFail(transaction.Status(), "");
  CRegKey current;
  for (const regfile::SRegOperation& operation : operations) {
    const LONG rc = Apply(operation, current);
    if (rc != ERROR_SUCCESS)
      return m_output.StoreFail(rc,
                                file + ":" + std::to_string(operation.line) + ": " + operation.key);
  }
  const LONG committed = transaction.Commit();
  if (committed != ERROR_SUCCESS) return m_output.StoreFail(committed, "");
  m_output.NoteStoreMade(storeExisted);
  // What the file holds of Orvane's settings, checked as orvane-ctl check FILE checks it.
  toolsettings::CKeyNode machine("HKEY_LOCAL_MACHINE");
  toolsettings::BuildFileTree(operations, machine);
  toolsettings::SCheckContext context;
  context.now = toolsettings::SecondsNow();
  context.reportMissing = false;
  m_output.Warn(toolsettings::CheckTree(machine, context), file);
  return m_output.Done();
}

}  // namespace regtool
