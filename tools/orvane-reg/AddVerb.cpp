#include "AddVerb.h"

#include "CommandLineData.h"
#include "ErrorText.h"
#include "KeyPlace.h"
#include "RegKey.h"
#include "RegKeyArgument.h"
#include "RegKeyTree.h"
#include "SettingsCheck.h"
#include "StoreTransaction.h"
#include "TimeText.h"
#include "ValueText.h"

namespace regtool {

namespace {

const SVerbSyntax kSyntax = {
    "add",
    {"KEY"},
    {{"v", true}, {"ve", false}, {"t", true}, {"s", true}, {"d", true}, {"f", false}},
    "orvane-reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]",
    "Creates KEY (with its parents) and sets one of its values.\n"
    "\n"
    "  /v NAME   the value to set; /ve, or neither /v nor /ve: the default value\n"
    "  /t TYPE   " +
        TypeList(12) +
        "\n"
        "            (REG_SZ when not given)\n"
        "  /s C      the one character that separates the strings of REG_MULTI_SZ data\n"
        "            (when not given: the two characters \\0)\n"
        "  /d DATA   text; for REG_DWORD and REG_QWORD a number, decimal or 0x hex (REG_QWORD\n"
        "            also a negative decimal, -1 for all ones); for REG_BINARY and REG_NONE\n"
        "            hex digits, an odd count read as if led by a 0. Without /d: empty text,\n"
        "            no bytes, a REG_QWORD of 0; a REG_DWORD needs /d. REG_DWORD_BIG_ENDIAN\n"
        "            is stored as reg.exe stores it: as REG_DWORD, in the machine's order\n"
        "  /f        overwrite the value if it exists (without /f, add refuses)\n"
        "\n"
        "With none of /v, /ve, /t and /d, add creates KEY and, when it has none, its default\n"
        "value REG_SZ \"\"; an existing default value is kept.\n"};

// The key's own name as the store spells it, when it differs from the one given; "".
std::string StoredName(const SKeyArgument& where) {
  const size_t cut = where.subkey.rfind('\\');
  const std::string parent = cut == std::string::npos ? "" : where.subkey.substr(0, cut);
  const std::string given = where.subkey.substr(cut == std::string::npos ? 0 : cut + 1);
  CRegKey key;
  std::vector<std::string> names;
  if (RegOpenKeyExA(where.root, parent.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS ||
      ListSubkeys(key.Get(), names) != ERROR_SUCCESS)
    return "";
  for (const std::string& name : names)
    if (name != given && toolsettings::SameName(name, given)) return name;
  return "";
}

}  // namespace

CAddVerb::CAddVerb(CToolOutput& output) : CRegVerb(output, kSyntax) {}

int CAddVerb::Run(const CRegArguments& arguments) {
  std::string problem;
  if (!arguments.AtMostOneOf({"v", "ve"}, problem)) return m_output.Fail(problem);
  SKeyArgument where;
  if (!ParseKeyArgument(arguments.Positional(0), where)) return m_output.Fail("Invalid key name.");
  DWORD type = REG_SZ;
  if (arguments.Has("t") && !ParseTypeName(arguments.Value("t"), type))
    return m_output.Fail("Invalid type \"" + arguments.Value("t") + "\".");
  if (arguments.Has("s") && !IsOneCharacter(arguments.Value("s")))
    return m_output.Fail("Invalid syntax: the separator of /s must be one character.");
  SDataArgument data;
  if (arguments.Has("d")) data.data = &arguments.Value("d");
  if (arguments.Has("s")) data.separator = &arguments.Value("s");
  std::string bytes;
  if (!ParseCommandLineData(type, data, bytes, problem)) return m_output.Fail(problem);
  const bool keyOnly =
      !arguments.Has("v") && !arguments.Has("ve") && !arguments.Has("t") && !arguments.Has("d");
  const std::string& name = arguments.Value("v");  // "" for the default value

  const bool storeExisted = m_output.StoreExists();
  CStoreTransaction transaction;
  if (transaction.Status() != ERROR_SUCCESS)
    return m_output.StoreFail(transaction.Status(), where.shown);
  CRegKey key;
  DWORD disposition = 0;
  LONG rc = RegCreateKeyExA(where.root, where.subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, key.Out(), &disposition);
  if (rc != ERROR_SUCCESS) return m_output.StoreFail(rc, where.shown);
  const LONG found = RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr);
  if (found != ERROR_SUCCESS && found != ERROR_FILE_NOT_FOUND)
    return m_output.StoreFail(found, where.shown);
  const bool exists = found == ERROR_SUCCESS;
  // reg.exe would ask before overwriting; with no one to ask, only /f overwrites.
  if (exists && !keyOnly && !arguments.Has("f"))
    return m_output.Fail("The value " +
                         (name.empty() ? std::string("(Default)") : "\"" + Printable(name) + "\"") +
                         " already exists; add /f to overwrite it.");
  if (!exists || !keyOnly) {
    rc = RegSetValueExA(key.Get(), name.c_str(), 0, type,
                        reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()));
    if (rc != ERROR_SUCCESS) return m_output.StoreFail(rc, where.shown);
  }
  const std::string stored =
      disposition == REG_OPENED_EXISTING_KEY ? StoredName(where) : std::string();
  rc = transaction.Commit();
  if (rc != ERROR_SUCCESS) return m_output.StoreFail(rc, where.shown);
  m_output.NoteStoreMade(storeExisted);
  if (!stored.empty())
    m_output.Err() << "NOTE: " << Printable(where.shown) << " already exists as \""
                   << Printable(stored)
                   << "\": the key keeps its old spelling (a module's key must spell the module's"
                      " name exactly).\n";
  const std::string machinePath = toolsettings::MachinePath(where.root, where.subkey);
  toolsettings::SCheckContext context;
  context.now = toolsettings::SecondsNow();
  m_output.Warn(keyOnly ? toolsettings::CheckKey(machinePath, context)
                        : toolsettings::CheckValue(machinePath, {name, type, bytes}, context));
  return m_output.Done();
}

}  // namespace regtool
