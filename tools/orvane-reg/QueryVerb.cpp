#include "QueryVerb.h"

#include <orvane/platform/RegistryTransaction.h>

#include "ErrorText.h"
#include "KeyTreeWalk.h"
#include "RegKey.h"
#include "RegKeyTree.h"
#include "ValueText.h"

namespace regtool {

namespace {

const SVerbSyntax kSyntax = {
    "query",
    {"KEY"},
    {{"v", true}, {"ve", false}, {"s", false}},
    "orvane-reg query KEY [/v NAME | /ve] [/s]",
    "Shows the values of KEY and lists its subkeys.\n"
    "\n"
    "  /v NAME   only the value NAME; /ve only the default value\n"
    "  /s        KEY and every key below it; with /v or /ve, the keys holding that\n"
    "            value, and how many there are (exit status 1 for none)\n"};

std::string ValueLine(const SValueData& value) {
  return "    " + (value.name.empty() ? std::string("(Default)") : Printable(value.name)) + "    " +
         TypeName(value.type) + "    " + Printable(FormatData(value.type, value.data));
}

std::string ValueBlock(const std::vector<SValueData>& values) {
  std::string block;
  for (const SValueData& value : values) block += ValueLine(value) + "\n";
  return block;
}

}  // namespace

CQueryVerb::CQueryVerb(CToolOutput& output) : CRegVerb(output, kSyntax) {}

int CQueryVerb::Run(const CRegArguments& arguments) {
  std::string problem;
  if (!arguments.AtMostOneOf({"v", "ve"}, problem)) return m_output.Fail(problem);
  SKeyArgument where;
  if (!ParseKeyArgument(arguments.Positional(0), where)) return m_output.Fail("Invalid key name.");
  // One consistent view: no write of another process shows half done, and the store lists
  // each key's subkeys in one go, so n subkeys cost n, not n squared.
  if (m_output.StoreMissing(where.shown)) return 1;
  CRegistryReadSnapshot snapshot;
  CRegKey key;
  const LONG rc = RegOpenKeyExA(where.root, where.subkey.c_str(), 0, KEY_READ, key.Out());
  if (rc != ERROR_SUCCESS) return m_output.StoreFail(rc, where.shown);
  const bool oneValue = arguments.Has("v") || arguments.Has("ve");
  const std::string& name = arguments.Value("v");  // "" for /ve
  if (arguments.Has("s"))
    return oneValue ? Search(key.Get(), where, name) : ShowTree(key.Get(), where);
  return oneValue ? ShowValue(key.Get(), where, name, arguments.Has("ve"))
                  : ShowKey(key.Get(), where);
}

int CQueryVerb::ShowValue(HKEY key, const SKeyArgument& where, const std::string& name,
                          bool isDefault) {
  SValueData value;
  const LONG rc = ReadValue(key, name, value);
  std::ostream& out = m_output.Out();
  if (rc == ERROR_FILE_NOT_FOUND && isDefault) {
    out << "\n" << Printable(where.shown) << "\n    (Default)    REG_SZ    (value not set)\n\n";
    return 0;
  }
  if (rc != ERROR_SUCCESS) return m_output.StoreFail(rc, where.shown);
  out << "\n" << Printable(where.shown) << "\n" << ValueLine(value) << "\n\n";
  return 0;
}

int CQueryVerb::ShowKey(HKEY key, const SKeyArgument& where) {
  std::vector<SValueData> values;
  std::vector<std::string> subkeys;
  LONG rc = ListValues(key, values);
  if (rc == ERROR_SUCCESS) rc = ListSubkeys(key, subkeys);
  if (rc != ERROR_SUCCESS) return m_output.StoreFail(rc, where.shown);
  std::ostream& out = m_output.Out();
  out << "\n";
  const std::string shown = Printable(where.shown);
  if (!values.empty()) out << shown << "\n" << ValueBlock(values) << "\n";
  for (const std::string& subkey : subkeys) out << shown << "\\" << Printable(subkey) << "\n";
  return 0;
}

int CQueryVerb::ShowTree(HKEY key, const SKeyArgument& where) {
  std::ostream& out = m_output.Out();
  out << "\n";
  std::string tooDeep;
  const LONG rc =
      WalkKeyTree(key, where.shown, [&](HKEY at, const std::string& path, size_t depth) -> LONG {
        if (where.depth + depth > kMaxKeyDepth) {
          tooDeep = path;
          return ERROR_INVALID_PARAMETER;
        }
        std::vector<SValueData> values;
        const LONG listed = ListValues(at, values);
        if (listed != ERROR_SUCCESS) return listed;
        // reg.exe names the key it was asked for only when it has values; every key below it,
        // always.
        if (depth > 0 || !values.empty())
          out << Printable(path) << "\n" << ValueBlock(values) << "\n";
        return ERROR_SUCCESS;
      });
  return Finish(rc, tooDeep, where);
}

int CQueryVerb::Search(HKEY key, const SKeyArgument& where, const std::string& name) {
  std::ostream& out = m_output.Out();
  out << "\n";
  std::string tooDeep;
  size_t matches = 0;
  const LONG rc =
      WalkKeyTree(key, where.shown, [&](HKEY at, const std::string& path, size_t depth) -> LONG {
        if (where.depth + depth > kMaxKeyDepth) {
          tooDeep = path;
          return ERROR_INVALID_PARAMETER;
        }
        SValueData value;
        const LONG read = ReadValue(at, name, value);
        if (read == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
        if (read != ERROR_SUCCESS) return read;
        out << Printable(path) << "\n" << ValueLine(value) << "\n\n";
        ++matches;
        return ERROR_SUCCESS;
      });
  if (rc != ERROR_SUCCESS) return Finish(rc, tooDeep, where);
  out << "End of search: " << matches << " match(es) found.\n";
  return matches ? 0 : 1;
}

int CQueryVerb::Finish(LONG rc, const std::string& tooDeep, const SKeyArgument& where) {
  if (!tooDeep.empty()) return m_output.Fail(KeyTooDeep(tooDeep) + ".");
  return rc == ERROR_SUCCESS ? 0 : m_output.StoreFail(rc, where.shown);
}

}  // namespace regtool
