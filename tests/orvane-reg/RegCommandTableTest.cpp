// orvane-reg's command lines as reg.exe takes them, a table per verb: command line -> exit
// status, stored value and what the tool printed.
#include <gtest/gtest.h>
#include <orvane/platform/registry.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "orvane-reg/ToolRunner.h"
#include "support/Files.h"
#include "support/TempStore.h"

using namespace regtooltest;
using namespace std::string_literals;

namespace {

const char kKey[] = "HKLM\\Software\\Tool";
const char kPath[] = "Software\\Tool";
const std::string kShown = "HKEY_LOCAL_MACHINE\\Software\\Tool";

std::string CommandLine(const std::vector<std::string>& args) {
  std::string line = "orvane-reg";
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

class RegCommandTableTest : public ::testing::Test {
 protected:
  void Reset() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kPath);
    RegDeleteValueA(HKEY_LOCAL_MACHINE, "RootValue");
  }

  TempStore m_store;
};

// The value named by the case's /v (the default value without one), as stored after it
// ("" for none), and a text the tool printed.
TEST_F(RegCommandTableTest, Add) {
  const std::string zero4(4, '\0'), zero8(8, '\0'), ones8(8, '\xff'), twoNuls(2, '\0');
  const struct {
    std::vector<std::string> args;
    int status;
    std::string stored;
    const char* printed;
  } cases[] = {
      {{"add", kKey, "/v", "a", "/d", "1", "/v", "b"}, 1, "", "/v is given more than once"},
      {{"add", kKey, "/v", "a", "/t", "REG_SZ", "/t", "REG_DWORD"}, 1, "", "/t is given"},
      {{"add", kKey, "/v", "a", "/d", "1", "/d", "2"}, 1, "", "/d is given"},
      {{"add", kKey, "/v", "a", "/f", "/f"}, 1, "", "/f is given"},
      {{"add", kKey, "/ve", "/ve"}, 1, "", "/ve is given"},
      {{"add", "/v", "a", kKey}, 1, "", "KEY must come before /v"},
      {{"add", kKey, "/v", "a", "/h"}, 0, "", "Usage: orvane-reg add KEY"},
      {{"add", "-H"}, 0, "", "Usage: orvane-reg add KEY"},
      // The default value: made by add KEY, and set by /t and /d without /v.
      {{"add", kKey}, 0, SnapshotEntry("", REG_SZ, std::string(1, '\0')), "completed"},
      {{"add", kKey, "/t", "REG_DWORD", "/d", "5"},
       0,
       SnapshotEntry("", REG_DWORD, "\5\0\0\0"s),
       ""},
      {{"add", kKey, "/d", "text"}, 0, SnapshotEntry("", REG_SZ, "text\0"s), ""},
      // Data as reg.exe reads it.
      {{"add", kKey, "/v", "B", "/t", "REG_BINARY", "/d", "DeAdBeEf0DD"},
       0,
       SnapshotEntry("B", REG_BINARY, "\x0d\xea\xdb\xee\xf0\xdd"),
       ""},
      {{"add", kKey, "/v", "N", "/t", "REG_NONE", "/d", "abc"},
       0,
       SnapshotEntry("N", REG_NONE, "\x0a\xbc"),
       ""},
      {{"add", kKey, "/v", "Q", "/t", "REG_QWORD"}, 0, SnapshotEntry("Q", REG_QWORD, zero8), ""},
      {{"add", kKey, "/v", "Q", "/t", "REG_QWORD", "/d", "-1"},
       0,
       SnapshotEntry("Q", REG_QWORD, ones8),
       ""},
      {{"add", kKey, "/v", "Q", "/t", "REG_QWORD", "/d", "-0x1"}, 1, "", "REG_QWORD data"},
      {{"add", kKey, "/v", "Q", "/t", "REG_QWORD", "/d", "-"}, 1, "", "REG_QWORD data"},
      {{"add", kKey, "/v", "D", "/t", "REG_DWORD", "/d", "0"},
       0,
       SnapshotEntry("D", REG_DWORD, zero4),
       ""},
      {{"add", kKey, "/v", "D", "/t", "REG_DWORD"}, 1, "", "/d"},
      {{"add", kKey, "/ve", "/t", "REG_DWORD", "/f"}, 1, "", "/d"},
      {{"add", kKey, "/v", "L", "/t", "REG_DWORD_LITTLE_ENDIAN", "/d", "0x12345678"},
       0,
       SnapshotEntry("L", REG_DWORD, "\x78\x56\x34\x12"),
       ""},
      // reg.exe stores a REG_DWORD_BIG_ENDIAN number as a REG_DWORD, in the machine's order.
      {{"add", kKey, "/v", "G", "/t", "reg_dword_big_endian", "/d", "0x12345678"},
       0,
       SnapshotEntry("G", REG_DWORD_BIG_ENDIAN, "\x78\x56\x34\x12"),
       ""},
      {{"add", kKey, "/v", "G", "/t", "REG_DWORD_BIG_ENDIAN", "/d", "456"},
       0,
       SnapshotEntry("G", REG_DWORD_BIG_ENDIAN, "\xc8\x01\0\0"s),
       ""},
      {{"add", kKey, "/v", "G", "/t", "REG_DWORD_BIG_ENDIAN"}, 1, "", "/d"},
      {{"add", kKey, "/v", "M", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "#"},
       0,
       SnapshotEntry("M", REG_MULTI_SZ, twoNuls),
       ""},
      {{"add", kKey, "/v", "M", "/t", "REG_MULTI_SZ", "/d", "\\0"},
       0,
       SnapshotEntry("M", REG_MULTI_SZ, twoNuls),
       ""},
      {{"add", kKey, "/v", "M", "/t", "REG_MULTI_SZ", "/s", "ab", "/d", "xaby"},
       1,
       "",
       "one character"},
      {{"add", kKey, "/v", "M", "/t", "REG_MULTI_SZ", "/s", "\\0", "/d", "x\\0y"},
       1,
       "",
       "one character"},
  };
  for (const auto& c : cases) {
    Reset();
    SCOPED_TRACE(CommandLine(c.args));
    const auto v = std::find(c.args.begin(), c.args.end(), "/v");
    const std::string name = v != c.args.end() && v + 1 != c.args.end() ? *(v + 1) : "";
    const SRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(StoredEntry(HKEY_LOCAL_MACHINE, kPath, name), c.stored);
    EXPECT_NE((run.out + run.err).find(c.printed), std::string::npos) << run.out << run.err;
  }
  Reset();
  SetValue(HKEY_LOCAL_MACHINE, "", "RootValue", REG_SZ, "kept\0"s);
  EXPECT_EQ(RunTool({"add", "HKLM\\", "/v", "RootValue", "/d", "changed", "/f"}).status, 1);
  EXPECT_EQ(StoredEntry(HKEY_LOCAL_MACHINE, "", "RootValue"),
            SnapshotEntry("RootValue", REG_SZ, "kept\0"s));
}

TEST_F(RegCommandTableTest, AddKeyAloneKeepsAnExistingDefaultValue) {
  SetValue(HKEY_LOCAL_MACHINE, kPath, "", REG_SZ, std::string("server.so\0", 10));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", kKey}, {"add", kKey, "/f"}}) {
    EXPECT_EQ(RunTool(args).status, 0);
    EXPECT_EQ(StoredEntry(HKEY_LOCAL_MACHINE, kPath, ""),
              SnapshotEntry("", REG_SZ, std::string("server.so\0", 10)));
  }
}

// Exact output; help is checked by its first line.
TEST_F(RegCommandTableTest, Query) {
  const auto subkeysOnly = [] {
    CreateKey(HKEY_LOCAL_MACHINE, "Software\\Tool\\A");
    CreateKey(HKEY_LOCAL_MACHINE, "Software\\Tool\\B");
  };
  const auto valuesAndSubkey = [] {
    SetValue(HKEY_LOCAL_MACHINE, kPath, "V", REG_SZ, std::string("x\0", 2));
    CreateKey(HKEY_LOCAL_MACHINE, "Software\\Tool\\A");
  };
  const auto empty = [] { CreateKey(HKEY_LOCAL_MACHINE, kPath); };
  const auto valueBelow = [] {
    CreateKey(HKEY_LOCAL_MACHINE, kPath);
    SetValue(HKEY_LOCAL_MACHINE, "Software\\Tool\\A", "V", REG_SZ, std::string("x\0", 2));
  };
  const auto bigEndian = [] {
    SetValue(HKEY_LOCAL_MACHINE, kPath, "G", REG_DWORD_BIG_ENDIAN, std::string("\0\1\0\0", 4));
  };
  const std::string key = kKey;
  const struct {
    std::function<void()> setup;
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {subkeysOnly, {"query", key}, 0, "\n" + kShown + "\\A\n" + kShown + "\\B\n"},
      {valuesAndSubkey,
       {"query", key},
       0,
       "\n" + kShown + "\n    V    REG_SZ    x\n\n" + kShown + "\\A\n"},
      {empty, {"query", key}, 0, "\n"},
      {empty, {"query", key, "/s"}, 0, "\n"},
      {valueBelow, {"query", key + "\\"}, 0, "\n" + kShown + "\\A\n"},
      {valueBelow, {"query", key + "\\", "/s"}, 0, "\n" + kShown + "\\A\n    V    REG_SZ    x\n\n"},
      {bigEndian,
       {"query", key, "/v", "G"},
       0,
       "\n" + kShown + "\n    G    REG_DWORD_BIG_ENDIAN    0x100\n\n"},
      {valuesAndSubkey, {"query", key, "/v", "V", "/v", "V"}, 1, ""},
      {valuesAndSubkey, {"query", key, "/s", "/s"}, 1, ""},
      {valuesAndSubkey, {"query", key, "/ve", "/ve"}, 1, ""},
      {valuesAndSubkey, {"query", "HKLM\\"}, 1, ""},
      {valuesAndSubkey, {"query", key, "/H"}, 0, "Usage: orvane-reg query KEY"},
  };
  for (const auto& c : cases) {
    Reset();
    c.setup();
    SCOPED_TRACE(CommandLine(c.args));
    const SRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.out.rfind("Usage:", 0) == 0)
      EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    else
      EXPECT_EQ(run.out, c.out);
  }
}

// Every case leaves the store as it was.
TEST_F(RegCommandTableTest, Delete) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* printed;
  } cases[] = {
      {{"delete", kKey, "/va", "/va", "/f"}, 1, "/va is given more than once"},
      {{"delete", kKey, "/f", "/f"}, 1, "/f is given more than once"},
      {{"delete", kKey, "/v", "a", "/v", "b", "/f"}, 1, "/v is given more than once"},
      {{"delete", kKey, "/ve", "/ve", "/f"}, 1, "/ve is given more than once"},
      {{"delete", "HKLM\\", "/va", "/f"}, 1, "Invalid key name"},
      {{"delete", kKey, "-H"}, 0, "Usage: orvane-reg delete KEY"},
      {{"delete", "/h"}, 0, "Usage: orvane-reg delete KEY"},
  };
  for (const auto& c : cases) {
    Reset();
    SetValue(HKEY_LOCAL_MACHINE, kPath, "a", REG_SZ, std::string("1\0", 2));
    SetValue(HKEY_LOCAL_MACHINE, kPath, "b", REG_SZ, std::string("2\0", 2));
    SetValue(HKEY_LOCAL_MACHINE, "", "RootValue", REG_SZ, std::string("kept\0", 5));
    const auto before = Snapshot(HKEY_LOCAL_MACHINE, "Software\\Tool");
    SCOPED_TRACE(CommandLine(c.args));
    const SRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE((run.out + run.err).find(c.printed), std::string::npos) << run.out << run.err;
    EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "Software\\Tool"), before);
    EXPECT_NE(StoredEntry(HKEY_LOCAL_MACHINE, "", "RootValue"), "");
  }
}

// The exported file, or "" when none may be written.
TEST_F(RegCommandTableTest, Export) {
  const std::string file = m_store.File("out.reg");
  const std::string utf8 = "Windows Registry Editor Version 5.00\n\n[" + kShown +
                           "]\n\"Text\"=\"t\"\n\"Empty\"=\"\"\n\"Zero\"=hex(4):\n\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string written;
  } cases[] = {
      {{"export", "/y", kKey, file}, 1, ""},       {{"export", kKey, "/y", file}, 1, ""},
      {{"export", kKey, file, "/y", "/y"}, 1, ""}, {{"export", "-H"}, 0, ""},
      {{"export", kKey, file, "/utf8"}, 0, utf8},  {{"export", kKey, file, "-UTF8", "/Y"}, 0, utf8},
  };
  for (const auto& c : cases) {
    Reset();
    unlink(file.c_str());
    SetValue(HKEY_LOCAL_MACHINE, kPath, "Text", REG_SZ, std::string("t\0", 2));
    SetValue(HKEY_LOCAL_MACHINE, kPath, "Empty", REG_SZ, "");  // no bytes at all
    SetValue(HKEY_LOCAL_MACHINE, kPath, "Zero", REG_DWORD, "");
    SCOPED_TRACE(CommandLine(c.args));
    const SRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(files::ReadFile(file), c.written);
  }
}

TEST_F(RegCommandTableTest, ProgramHelpVersionAndVerbs) {
  for (const char* help : {"/?", "-?", "/h", "-H", "--help"}) {
    const SRun run = RunTool({help});
    EXPECT_EQ(run.status, 0) << help;
    EXPECT_EQ(run.out.rfind("Usage: orvane-reg VERB", 0), 0u) << help << run.out;
  }
  // Every type that /t takes is named by the help and stored by add.
  for (const char* type :
       {"REG_SZ", "REG_MULTI_SZ", "REG_EXPAND_SZ", "REG_DWORD", "REG_QWORD", "REG_BINARY",
        "REG_NONE", "REG_DWORD_LITTLE_ENDIAN", "REG_DWORD_BIG_ENDIAN"}) {
    EXPECT_NE(RunTool({"/?"}).out.find(type), std::string::npos) << type;
    EXPECT_EQ(RunTool({"add", kKey, "/v", type, "/t", type, "/d", "0", "/f"}).status, 0) << type;
  }
  for (const char* help : {"/h", "-H"}) {
    const SRun run = RunTool({"import", help});
    EXPECT_EQ(run.status, 0) << help;
    EXPECT_EQ(run.out.rfind("Usage: orvane-reg import FILE", 0), 0u) << run.out;
  }
  const SRun version = RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out,
                               std::regex("orvane-reg \\(Orvane\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
  const SRun unknown = RunTool({"frob", "X", "/s"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "ERROR: Unknown verb \"frob\". Type \"orvane-reg /?\" for usage.\n");
}

}  // namespace
