#include "RegTool.h"

#include <orvane/platform/RegistryTransaction.h>
#include <orvane/platform/registry.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "RegFileParser.h"
#include "RegFileWriter.h"
#include "RegKeyTree.h"
#include "RootedKeyPath.h"
#include "ValueText.h"

namespace regtool {

using regfile::RootName;
using regfile::SplitRootedPath;

namespace {

const char kDone[] = "The operation completed successfully.";

// An open key that closes itself.
class CKey {
 public:
  CKey() = default;
  ~CKey() {
    if (m_key) RegCloseKey(m_key);
  }
  CKey(const CKey&) = delete;
  CKey& operator=(const CKey&) = delete;
  HKEY* Out() { return &m_key; }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

bool Is(const std::string& arg, const char* name) { return strcasecmp(arg.c_str(), name) == 0; }

// Switches are short ("/v", "-ve"); a longer argument starting with '/' is a file path.
bool IsSwitch(const std::string& arg) {
  return arg.size() > 1 && arg.size() <= 4 && (arg[0] == '/' || arg[0] == '-') &&
         arg.find('/', 1) == std::string::npos;
}

// The rooted path as output shows it: the root's long name, the rest as given.
std::string DisplayPath(HKEY root, const std::string& subkey) {
  return subkey.empty() ? RootName(root) : std::string(RootName(root)) + "\\" + subkey;
}

std::string ValueLine(const SValueData& value) {
  return "    " + (value.name.empty() ? std::string("(Default)") : value.name) + "    " +
         TypeName(value.type) + "    " + FormatData(value.type, value.data);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  bytes = content.str();
  return !in.bad();
}

// A transaction over one verb's calls, rolled back unless committed.
class CTransaction {
 public:
  CTransaction() : m_rc(OrvaneRegBeginTransaction()) {}
  ~CTransaction() {
    if (m_rc == ERROR_SUCCESS && !m_done) OrvaneRegRollbackTransaction();
  }
  CTransaction(const CTransaction&) = delete;
  CTransaction& operator=(const CTransaction&) = delete;
  LONG Status() const { return m_rc; }
  LONG Commit() {
    m_done = true;
    return OrvaneRegCommitTransaction();
  }

 private:
  LONG m_rc;
  bool m_done = false;
};

}  // namespace

int CRegTool::Fail(const std::string& message) {
  m_err << "ERROR: " << message << std::endl;
  return 1;
}

void CRegTool::Usage(std::ostream& stream) {
  stream
      << "Usage: orvane-reg VERB ARGUMENTS\n"
         "Edits the Orvane registry store (the file named by ORVANE_REGISTRY).\n"
         "\n"
         "  orvane-reg query KEY [/v NAME | /ve] [/s]\n"
         "  orvane-reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]\n"
         "  orvane-reg delete KEY [/v NAME | /ve | /va] [/f]\n"
         "  orvane-reg import FILE\n"
         "  orvane-reg export KEY FILE [/y]\n"
         "\n"
         "  KEY     ROOT\\SUBKEY, ROOT one of HKLM, HKEY_LOCAL_MACHINE, HKCR, HKEY_CLASSES_ROOT\n"
         "  /v      the value NAME; /ve the default value; /va every value of the key\n"
         "  /s      query: the key and all its subkeys; add: the REG_MULTI_SZ separator (\\0)\n"
         "  /t      REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD,\n"
         "          REG_BINARY or REG_NONE\n"
         "  /d      the data: text; a number for REG_DWORD/REG_QWORD (decimal or 0x hex);\n"
         "          hex digits for REG_BINARY/REG_NONE; strings split by \\0 for REG_MULTI_SZ\n"
         "  /f      add: overwrite an existing value; delete: do not ask for confirmation\n"
         "          (without /f, delete refuses when standard input is not a terminal)\n"
         "  /y      export: overwrite an existing FILE\n"
         "\n"
         "import reads REGEDIT4 and version 5.00 files (UTF-16LE or UTF-8) as one\n"
         "transaction; export writes version 5.00 in UTF-16LE, as regedit does.\n";
}

int CRegTool::Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    Usage(m_err);
    return 1;
  }
  const std::string& verb = args[0];
  if (Is(verb, "/?") || Is(verb, "-?") || Is(verb, "--help") || Is(verb, "-h")) {
    Usage(m_out);
    return 0;
  }
  SOptions options;
  for (const std::string& arg : args) {
    if (Is(arg, "/?") || Is(arg, "--help")) {
      Usage(m_out);
      return 0;
    }
  }
  if (!ParseOptions(args, verb, options)) return 1;
  if (Is(verb, "query")) return Query(options);
  if (Is(verb, "add")) return Add(options);
  if (Is(verb, "delete")) return Delete(options);
  if (Is(verb, "import")) return Import(options);
  if (Is(verb, "export")) return Export(options);
  return Fail("Invalid verb \"" + verb + "\". Type \"orvane-reg /?\" for usage.");
}

bool CRegTool::ParseOptions(const std::vector<std::string>& args, const std::string& verb,
                            SOptions& options) {
  const bool isAdd = Is(verb, "add");
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!IsSwitch(arg)) {
      options.positional.push_back(arg);
      continue;
    }
    const std::string name = "/" + arg.substr(1);
    auto next = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        Fail("Invalid syntax: " + name + " needs an argument.");
        return false;
      }
      out = args[++i];
      return true;
    };
    bool ok = true;
    if (Is(name, "/v")) {
      options.hasName = true;
      ok = next(options.name);
    } else if (Is(name, "/ve")) {
      options.defaultValue = true;
    } else if (Is(name, "/va") && Is(verb, "delete")) {
      options.allValues = true;
    } else if (Is(name, "/s") && isAdd) {
      ok = next(options.separator);
    } else if (Is(name, "/s") && Is(verb, "query")) {
      options.recurse = true;
    } else if (Is(name, "/f") && (isAdd || Is(verb, "delete"))) {
      options.force = true;
    } else if (Is(name, "/y") && Is(verb, "export")) {
      options.overwriteFile = true;
    } else if (Is(name, "/t") && isAdd) {
      options.hasType = true;
      ok = next(options.type);
    } else if (Is(name, "/d") && isAdd) {
      options.hasData = true;
      ok = next(options.data);
    } else {
      Fail("Invalid syntax: unknown switch \"" + arg + "\" for " + verb + ".");
      return false;
    }
    if (!ok) return false;
  }
  if (options.hasName + options.defaultValue + options.allValues > 1) {
    Fail("Invalid syntax: /v, /ve and /va exclude each other.");
    return false;
  }
  return true;
}

int CRegTool::Query(const SOptions& options) {
  HKEY root;
  std::string subkey;
  if (options.positional.size() != 1) return Fail("Invalid syntax: query takes one KEY.");
  if (!SplitRootedPath(options.positional[0], root, subkey)) return Fail("Invalid key name.");
  CKey key;
  LONG rc = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, key.Out());
  if (rc != ERROR_SUCCESS) return Fail(Describe(rc));
  const bool oneValue = options.hasName || options.defaultValue;
  const std::string wanted = options.defaultValue ? std::string() : options.name;

  if (oneValue && !options.recurse) {
    SValueData value;
    rc = ReadValue(key.Get(), wanted, value);
    if (rc == ERROR_FILE_NOT_FOUND && options.defaultValue) {
      m_out << "\n"
            << DisplayPath(root, subkey) << "\n    (Default)    REG_SZ    (value not set)\n\n";
      return 0;
    }
    if (rc != ERROR_SUCCESS) return Fail(Describe(rc));
    m_out << "\n" << DisplayPath(root, subkey) << "\n" << ValueLine(value) << "\n\n";
    return 0;
  }

  // Walks the tree depth first; with a value name, only keys holding it are shown.
  int matches = 0;
  std::function<LONG(HKEY, const std::string&, bool)> visit =
      [&](HKEY handle, const std::string& path, bool top) -> LONG {
    std::vector<SValueData> values;
    LONG result = ListValues(handle, values);
    if (result != ERROR_SUCCESS) return result;
    std::vector<std::string> children;
    result = ListSubkeys(handle, children);
    if (result != ERROR_SUCCESS) return result;
    std::string block;
    for (const SValueData& value : values) {
      if (oneValue && strcasecmp(value.name.c_str(), wanted.c_str()) != 0) continue;
      block += ValueLine(value) + "\n";
      ++matches;
    }
    const std::string shown = DisplayPath(root, path);
    if (!oneValue || !block.empty()) m_out << "\n" << shown << "\n" << block;
    if (!options.recurse) {
      if (top && !children.empty()) m_out << "\n";
      for (const std::string& child : children) m_out << shown << "\\" << child << "\n";
      return ERROR_SUCCESS;
    }
    for (const std::string& child : children) {
      CKey sub;
      result = RegOpenKeyExA(handle, child.c_str(), 0, KEY_READ, sub.Out());
      if (result == ERROR_FILE_NOT_FOUND) continue;  // deleted meanwhile
      if (result == ERROR_SUCCESS)
        result = visit(sub.Get(), path.empty() ? child : path + "\\" + child, false);
      if (result != ERROR_SUCCESS) return result;
    }
    return ERROR_SUCCESS;
  };
  rc = visit(key.Get(), subkey, true);
  if (rc != ERROR_SUCCESS) return Fail(Describe(rc));
  if (oneValue) {
    m_out << "\nEnd of search: " << matches << " match(es) found.\n";
    return matches ? 0 : 1;
  }
  m_out << "\n";
  return 0;
}

int CRegTool::Add(const SOptions& options) {
  HKEY root;
  std::string subkey;
  if (options.positional.size() != 1) return Fail("Invalid syntax: add takes one KEY.");
  if (!SplitRootedPath(options.positional[0], root, subkey)) return Fail("Invalid key name.");
  DWORD type = REG_SZ;
  if (options.hasType && !ParseTypeName(options.type, type))
    return Fail("Invalid type \"" + options.type + "\".");
  const bool setsValue = options.hasName || options.defaultValue;
  if (!setsValue && (options.hasType || options.hasData))
    return Fail("Invalid syntax: /t and /d need /v or /ve.");
  std::string bytes;
  std::string problem;
  if (setsValue && !ParseData(type, options.data, options.separator, bytes, problem))
    return Fail(problem);

  CKey key;
  LONG rc = RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
  if (rc != ERROR_SUCCESS) return Fail(Describe(rc));
  if (setsValue) {
    const std::string name = options.defaultValue ? std::string() : options.name;
    // reg.exe would ask before overwriting; with no one to ask, only /f overwrites.
    if (!options.force && RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr,
                                           nullptr) == ERROR_SUCCESS)
      return Fail("The value " + (name.empty() ? std::string("(Default)") : "\"" + name + "\"") +
                  " already exists; add /f to overwrite it.");
    rc = RegSetValueExA(key.Get(), name.c_str(), 0, type,
                        reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()));
    if (rc != ERROR_SUCCESS) return Fail(Describe(rc));
  }
  m_out << kDone << "\n";
  return 0;
}

bool CRegTool::Confirm(const std::string& question) {
  m_out << question << " (Yes/No)? " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return Is(answer, "y") || Is(answer, "yes");
}

int CRegTool::Delete(const SOptions& options) {
  HKEY root;
  std::string subkey;
  if (options.positional.size() != 1) return Fail("Invalid syntax: delete takes one KEY.");
  if (!SplitRootedPath(options.positional[0], root, subkey)) return Fail("Invalid key name.");
  const std::string shown = DisplayPath(root, subkey);
  const bool valuesOnly = options.hasName || options.defaultValue || options.allValues;
  if (!valuesOnly && subkey.empty()) return Fail("A root key cannot be deleted.");
  if (!options.force) {
    if (!isatty(STDIN_FILENO))
      return Fail(
          "Not deleting without confirmation: standard input is not a terminal. "
          "Add /f to delete without asking.");
    const std::string question =
        valuesOnly ? (options.allValues ? "Delete all values under the registry key " + shown
                                        : "Delete the registry value " +
                                              (options.defaultValue ? "(Default)" : options.name))
                   : "Permanently delete the registry key " + shown;
    if (!Confirm(question)) {
      m_out << "The operation was cancelled by the user.\n";
      return 1;
    }
  }

  CTransaction transaction;
  if (transaction.Status() != ERROR_SUCCESS) return Fail(Describe(transaction.Status()));
  LONG rc = ERROR_SUCCESS;
  if (!valuesOnly) {
    rc = RegDeleteTreeA(root, subkey.c_str());
  } else {
    CKey key;
    rc = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_ALL_ACCESS, key.Out());
    if (rc == ERROR_SUCCESS && options.allValues) {
      std::vector<SValueData> values;
      rc = ListValues(key.Get(), values);
      for (size_t i = 0; rc == ERROR_SUCCESS && i < values.size(); ++i)
        rc = RegDeleteValueA(key.Get(), values[i].name.c_str());
    } else if (rc == ERROR_SUCCESS) {
      rc = RegDeleteValueA(key.Get(), options.defaultValue ? "" : options.name.c_str());
    }
  }
  if (rc == ERROR_SUCCESS) rc = transaction.Commit();
  if (rc != ERROR_SUCCESS) return Fail(Describe(rc));
  m_out << kDone << "\n";
  return 0;
}

int CRegTool::Import(const SOptions& options) {
  if (options.positional.size() != 1) return Fail("Invalid syntax: import takes one FILE.");
  const std::string& file = options.positional[0];
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return Fail("Cannot read \"" + file + "\".");
  regfile::CRegFileParser parser;
  std::vector<regfile::SRegOperation> operations;
  regfile::SRegParseError error;
  if (!parser.Parse(bytes, operations, error))
    return Fail(file + ":" + std::to_string(error.line) + ": " + error.message);

  // One transaction: a failure, or a kill, leaves the store as it was.
  CTransaction transaction;
  if (transaction.Status() != ERROR_SUCCESS) return Fail(Describe(transaction.Status()));
  CKey current;
  for (const regfile::SRegOperation& operation : operations) {
    HKEY root;
    std::string subkey;
    regfile::SplitRootedPath(operation.key, root, subkey);
    LONG rc = ERROR_SUCCESS;
    switch (operation.kind) {
      case regfile::SRegOperation::CreateKey: {
        CKey opened;
        rc = RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, opened.Out(), nullptr);
        if (rc == ERROR_SUCCESS) std::swap(*current.Out(), *opened.Out());
        break;
      }
      case regfile::SRegOperation::DeleteTree:
        rc = subkey.empty() ? ERROR_ACCESS_DENIED : RegDeleteTreeA(root, subkey.c_str());
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;  // regedit: nothing to delete
        break;
      case regfile::SRegOperation::SetValue:
        rc = RegSetValueExA(current.Get(), operation.name.c_str(), 0, operation.type,
                            reinterpret_cast<const BYTE*>(operation.data.data()),
                            static_cast<DWORD>(operation.data.size()));
        break;
      case regfile::SRegOperation::DeleteValue:
        rc = RegDeleteValueA(current.Get(), operation.name.c_str());
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
        break;
    }
    if (rc != ERROR_SUCCESS)
      return Fail(file + ":" + std::to_string(operation.line) + ": " + Describe(rc));
  }
  const LONG committed = transaction.Commit();
  if (committed != ERROR_SUCCESS) return Fail(Describe(committed));
  m_out << kDone << "\n";
  return 0;
}

int CRegTool::Export(const SOptions& options) {
  HKEY root;
  std::string subkey;
  if (options.positional.size() != 2) return Fail("Invalid syntax: export takes KEY and FILE.");
  if (!SplitRootedPath(options.positional[0], root, subkey)) return Fail("Invalid key name.");
  const std::string& file = options.positional[1];
  struct stat info;
  if (!options.overwriteFile && stat(file.c_str(), &info) == 0)
    return Fail("\"" + file + "\" already exists; add /y to overwrite it.");

  // One consistent view of the tree: an import in another process is exported whole or not
  // at all. It only reads, so it needs no write lock and works on a store it cannot write.
  CRegistryReadSnapshot snapshot;
  CKey top;
  LONG rc = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, top.Out());
  if (rc != ERROR_SUCCESS) return Fail(Describe(rc));
  regfile::CRegFileWriter writer;
  std::function<LONG(HKEY, const std::string&)> visit = [&](HKEY handle,
                                                            const std::string& path) -> LONG {
    writer.Key(DisplayPath(root, path));
    std::vector<SValueData> values;
    LONG result = ListValues(handle, values);
    if (result != ERROR_SUCCESS) return result;
    for (const SValueData& value : values) writer.Value(value.name, value.type, value.data);
    std::vector<std::string> children;
    result = ListSubkeys(handle, children);
    for (size_t i = 0; result == ERROR_SUCCESS && i < children.size(); ++i) {
      CKey sub;
      result = RegOpenKeyExA(handle, children[i].c_str(), 0, KEY_READ, sub.Out());
      if (result == ERROR_SUCCESS)
        result = visit(sub.Get(), path.empty() ? children[i] : path + "\\" + children[i]);
    }
    return result;
  };
  rc = visit(top.Get(), subkey);
  if (rc != ERROR_SUCCESS) return Fail(Describe(rc));

  // Written beside the target and renamed over it, so a failed export leaves no half file.
  const std::string temporary = file + ".orvane-reg-tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    const std::string document = writer.Utf16Document();
    out.write(document.data(), static_cast<std::streamsize>(document.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return Fail("Cannot write \"" + file + "\".");
    }
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Fail("Cannot write \"" + file + "\".");
  }
  m_out << kDone << "\n";
  return 0;
}

}  // namespace regtool
