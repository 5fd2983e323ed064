#include "ClearVerb.h"

#include <ostream>

#include "ErrorText.h"
#include "KeyPlace.h"
#include "RegKey.h"
#include "StoreFile.h"
#include "StoreTransaction.h"
#include "StoreView.h"
#include "TemporaryTarget.h"
#include "logregistry/SettingNames.h"

namespace ctl {

namespace {

const SVerbSyntax kSyntax = {
    "clear",
    "orvane-ctl clear APP[/MODULE]",
    "end a temporary level before its time",
    "Removes the temporary level of the application APP, or of its MODULE: its two values\n"
    "TemporaryLogLevel and TemporaryLogLevelUntil. Running processes go back at once to the\n"
    "levels they had. The key stays.\n",
    {},
    1,
    1};

}  // namespace

const SVerbSyntax& CClearVerb::Syntax() const { return kSyntax; }

int CClearVerb::Run(const CCtlArguments& arguments) {
  STemporaryTarget target;
  std::string problem;
  if (!target.Parse(arguments.Words()[0], problem)) return Usage(problem);
  std::string store;
  if (!ExistingStore(store, problem)) return Fail(problem);
  const std::string shownKey = toolsettings::ShownKey(target.Key());
  const std::string inStore = " in " + toolstore::StoreDescription(store);
  regtool::CStoreTransaction transaction;
  if (transaction.Status() != ERROR_SUCCESS)
    return Fail("cannot change " + shownKey + inStore + ": " +
                regtool::Describe(transaction.Status()));
  regtool::CRegKey key;
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, target.Key().c_str(), 0, KEY_ALL_ACCESS, key.Out());
  bool removed = false;
  for (const char* name : {kTemporaryLogLevelSetting, kTemporaryLogLevelUntilSetting}) {
    if (rc != ERROR_SUCCESS) break;
    rc = RegDeleteValueA(key.Get(), name);
    removed = removed || rc == ERROR_SUCCESS;
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
  }
  if (rc == ERROR_SUCCESS && removed) rc = transaction.Commit();
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
    return Fail("cannot change " + shownKey + inStore + ": " + regtool::Describe(rc));
  if (!removed) {
    m_out << regtool::Printable(target.Shown()) << " has no temporary level at "
          << regtool::Printable(shownKey) << inStore << ": nothing changed.\n";
    return kFine;
  }
  m_out << regtool::Printable(target.Shown()) << ": the temporary level is gone from "
        << regtool::Printable(shownKey) << inStore << ".\n";
  return kFine;
}

}  // namespace ctl
