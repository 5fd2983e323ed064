#include "ExportVerb.h"

#include <orvane/platform/RegistryTransaction.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "ErrorText.h"
#include "KeyTreeWalk.h"
#include "RegKey.h"
#include "RegKeyTree.h"

namespace regtool {

namespace {

const SVerbSyntax kSyntax = {
    "export",
    {"KEY", "FILE"},
    {{"y", false}},
    "orvane-reg export KEY FILE [/y]",
    "Writes KEY and every key and value below it to FILE, as regedit exports:\n"
    "\"Windows Registry Editor Version 5.00\" in UTF-16LE with CRLF line ends.\n"
    "\n"
    "  /y      overwrite FILE if it exists (without /y, export refuses)\n"};

}  // namespace

CExportVerb::CExportVerb(CToolOutput& output) : CRegVerb(output, kSyntax) {}

int CExportVerb::Run(const CRegArguments& arguments) {
  SKeyArgument where;
  if (!ParseKeyArgument(arguments.Positional(0), where)) return m_output.Fail("Invalid key name.");
  const std::string& file = arguments.Positional(1);
  if (!arguments.Has("y") && access(file.c_str(), F_OK) == 0)
    return m_output.Fail("\"" + file + "\" already exists; add /y to overwrite it.");
  regfile::CRegFileWriter writer;
  if (!Collect(where, writer)) return 1;

  // Written beside the target and renamed over it, so a failed export leaves no half file.
  const std::string temporary = file + ".orvane-reg-tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    const std::string document = writer.Utf16Document();
    out.write(document.data(), static_cast<std::streamsize>(document.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return m_output.Fail("Cannot write \"" + file + "\".");
    }
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::remove(temporary.c_str());
    return m_output.Fail("Cannot write \"" + file + "\".");
  }
  return m_output.Done();
}

bool CExportVerb::Collect(const SKeyArgument& where, regfile::CRegFileWriter& writer) {
  // One consistent view of the tree: an import in another process is exported whole or not
  // at all. It only reads, so it needs no write lock and works on a store it cannot write.
  CRegistryReadSnapshot snapshot;
  CRegKey top;
  LONG rc = RegOpenKeyExA(where.root, where.subkey.c_str(), 0, KEY_READ, top.Out());
  if (rc == ERROR_SUCCESS)
    rc = WalkKeyTree(top.Get(), where.shown, [&](HKEY key, const std::string& path, size_t) {
      writer.Key(path);
      std::vector<SValueData> values;
      const LONG listed = ListValues(key, values);
      for (const SValueData& value : values) writer.Value(value.name, value.type, value.data);
      return listed;
    });
  if (rc == ERROR_SUCCESS) return true;
  m_output.Fail(Describe(rc));
  return false;
}

}  // namespace regtool
