#include "DeleteVerb.h"

#include <strings.h>
#include <unistd.h>

#include <iostream>

#include "ErrorText.h"
#include "RegKey.h"
#include "RegKeyArgument.h"
#include "RegKeyTree.h"
#include "StoreTransaction.h"

namespace regtool {

namespace {

const SVerbSyntax kSyntax = {
    "delete",
    {"KEY"},
    {{"v", true}, {"ve", false}, {"va", false}, {"f", false}},
    "orvane-reg delete KEY [/v NAME | /ve | /va] [/f]",
    "Deletes KEY with every key and value below it, or some of its values.\n"
    "\n"
    "  /v NAME   only the value NAME; /ve only the default value; /va every value of KEY\n"
    "  /f        do not ask for confirmation (without /f, delete asks on a terminal and\n"
    "            refuses when standard input is not one)\n"};

LONG DeleteValues(HKEY root, const std::string& subkey, const CRegArguments& arguments) {
  CRegKey key;
  LONG rc = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_ALL_ACCESS, key.Out());
  if (rc != ERROR_SUCCESS) return rc;
  if (!arguments.Has("va")) return RegDeleteValueA(key.Get(), arguments.Value("v").c_str());
  std::vector<SValueData> values;
  rc = ListValues(key.Get(), values);
  for (size_t i = 0; rc == ERROR_SUCCESS && i < values.size(); ++i)
    rc = RegDeleteValueA(key.Get(), values[i].name.c_str());
  return rc;
}

}  // namespace

CDeleteVerb::CDeleteVerb(CToolOutput& output) : CRegVerb(output, kSyntax) {}

bool CDeleteVerb::Confirm(const std::string& question) {
  m_output.Out() << Printable(question) << " (Yes/No)? " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return strcasecmp(answer.c_str(), "y") == 0 || strcasecmp(answer.c_str(), "yes") == 0;
}

int CDeleteVerb::Run(const CRegArguments& arguments) {
  std::string problem;
  if (!arguments.AtMostOneOf({"v", "ve", "va"}, problem)) return m_output.Fail(problem);
  SKeyArgument where;
  if (!ParseKeyArgument(arguments.Positional(0), where)) return m_output.Fail("Invalid key name.");
  const bool valuesOnly = arguments.Has("v") || arguments.Has("ve") || arguments.Has("va");
  if (!valuesOnly && where.subkey.empty()) return m_output.Fail("A root key cannot be deleted.");
  if (!arguments.Has("f")) {
    if (!isatty(STDIN_FILENO))
      return m_output.Fail(
          "Not deleting without confirmation: standard input is not a terminal. "
          "Add /f to delete without asking.");
    const std::string question =
        !valuesOnly ? "Permanently delete the registry key " + where.shown
        : arguments.Has("va")
            ? "Delete all values under the registry key " + where.shown
            : "Delete the registry value " +
                  (arguments.Has("ve") ? std::string("(Default)") : arguments.Value("v"));
    if (!Confirm(question)) {
      m_output.Out() << "The operation was cancelled by the user.\n";
      return 1;
    }
  }

  if (m_output.StoreMissing(where.shown)) return 1;
  CStoreTransaction transaction;
  if (transaction.Status() != ERROR_SUCCESS)
    return m_output.StoreFail(transaction.Status(), where.shown);
  LONG rc = valuesOnly ? DeleteValues(where.root, where.subkey, arguments)
                       : RegDeleteTreeA(where.root, where.subkey.c_str());
  if (rc == ERROR_SUCCESS) rc = transaction.Commit();
  if (rc != ERROR_SUCCESS) return m_output.StoreFail(rc, where.shown);
  return m_output.Done();
}

}  // namespace regtool
