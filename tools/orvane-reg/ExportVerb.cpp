#include "ExportVerb.h"

#include <orvane/platform/RegistryTransaction.h>
#include <unistd.h>

#include "ErrorText.h"
#include "KeyTreeWalk.h"
#include "RegKey.h"
#include "RegKeyTree.h"
#include "ReplacingFileWriter.h"

namespace regtool {

namespace {

const SVerbSyntax kSyntax = {
    "export",
    {"KEY", "FILE"},
    {{"y", false}, {"utf8", false}},
    "orvane-reg export KEY FILE [/y] [/utf8]",
    "Writes KEY and every key and value below it to FILE, as regedit exports:\n"
    "\"Windows Registry Editor Version 5.00\" in UTF-16LE with CRLF line ends.\n"
    "\n"
    "  /y      overwrite FILE if it exists (without /y, export refuses)\n"
    "  /utf8   the same file in UTF-8 with LF line ends, for diff and grep\n"
    "\n"
    "A name with a line break, a name or text that is not UTF-8, or a key more than\n"
    "512 levels deep cannot be read back from a .reg file: export then refuses, naming\n"
    "the key, and writes nothing.\n"};

// One key and its values into writer; ERROR_INVALID_DATA, with the reason in refused, for
// what a .reg file cannot carry.
LONG AddKey(regfile::CRegFileWriter& writer, HKEY key, const std::string& path, size_t depth,
            std::string& refused) {
  std::string problem;
  if (depth > kMaxKeyDepth) {
    problem = "it lies more than " + std::to_string(kMaxKeyDepth) +
              " levels deep, where import could not create it";
  } else if (writer.Key(path, problem)) {
    std::vector<SValueData> values;
    const LONG listed = ListValues(key, values);
    if (listed != ERROR_SUCCESS) return listed;
    for (const SValueData& value : values) {
      if (writer.Value(value.name, value.type, value.data, problem)) continue;
      problem = "value \"" + Printable(value.name) + "\": " + problem;
      break;
    }
  }
  if (problem.empty()) return ERROR_SUCCESS;
  refused = "Cannot export \"" + Printable(path) + "\": " + problem + ".";
  return ERROR_INVALID_DATA;
}

}  // namespace

CExportVerb::CExportVerb(CToolOutput& output) : CRegVerb(output, kSyntax) {}

int CExportVerb::Run(const CRegArguments& arguments) {
  SKeyArgument where;
  if (!ParseKeyArgument(arguments.Positional(0), where)) return m_output.Fail("Invalid key name.");
  const std::string& file = arguments.Positional(1);
  const bool replace = arguments.Has("y");
  const std::string exists = "\"" + file + "\" already exists; add /y to overwrite it.";
  if (!replace && access(file.c_str(), F_OK) == 0) return m_output.Fail(exists);
  if (m_output.StoreMissing(where.shown)) return 1;
  regfile::CRegFileWriter writer;
  if (!Collect(where, writer)) return 1;
  const std::string document =
      arguments.Has("utf8") ? writer.Utf8Document() : writer.Utf16Document();
  std::string problem;
  switch (WriteWholeFile(file, document, replace, problem)) {
    case EFileWrite::Written: return m_output.Done();
    case EFileWrite::Exists: return m_output.Fail(exists);
    case EFileWrite::Failed: break;
  }
  return m_output.Fail("Cannot write \"" + file + "\": " + problem + ".");
}

bool CExportVerb::Collect(const SKeyArgument& where, regfile::CRegFileWriter& writer) {
  // One consistent view of the tree: an import in another process is exported whole or not
  // at all. It only reads, so it needs no write lock and works on a store it cannot write.
  CRegistryReadSnapshot snapshot;
  CRegKey top;
  LONG rc = RegOpenKeyExA(where.root, where.subkey.c_str(), 0, KEY_READ, top.Out());
  std::string refused;
  if (rc == ERROR_SUCCESS)
    rc = WalkKeyTree(top.Get(), where.shown, [&](HKEY key, const std::string& path, size_t depth) {
      return AddKey(writer, key, path, where.depth + depth, refused);
    });
  if (rc == ERROR_SUCCESS) return true;
  if (refused.empty())
    m_output.StoreFail(rc, where.shown);
  else
    m_output.Fail(refused);
  return false;
}

}  // namespace regtool
