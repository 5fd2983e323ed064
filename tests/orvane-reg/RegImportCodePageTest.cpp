// orvane-reg import of .reg files as Windows writes them beyond plain ASCII: REGEDIT4 in an
// ANSI code page, a DOS end-of-file byte, values after a [-KEY] line. Whatever import takes,
// export writes and import reads back to the same tree.
#include <gtest/gtest.h>
#include <orvane/platform/registry.h>

#include <map>
#include <string>
#include <vector>

#include "orvane-reg/ToolRunner.h"
#include "support/Files.h"
#include "support/TempStore.h"

using namespace regtooltest;
using namespace std::string_literals;

namespace {

const char kKey[] = "HKLM\\Software\\T";
const char kPath[] = "Software\\T";
const std::string kHeader = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\T]\r\n";

struct SCase {
  const char* label;
  std::string file;
  std::vector<std::string> switches;  // after "import FILE"
  int status;
  // The tree below Software\T as a Snapshot shows it; only checked on success.
  std::map<std::string, std::string> stored;
  const char* printed;  // on standard error; "" for anything
};

std::map<std::string, std::string> Only(const std::string& entries) { return {{kPath, entries}}; }

class RegImportCodePageTest : public ::testing::Test {
 protected:
  SRun Import(const SCase& c) {
    const std::string path = m_store.File("in.reg");
    files::WriteFile(path, c.file);
    std::vector<std::string> args = {"import", path};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    return RunTool(args);
  }

  TempStore m_store;
};

TEST_F(RegImportCodePageTest, AnsiTextEndOfFileByteAndDeletedKeys) {
  const SCase cases[] = {
      {"a string in Windows-1252, the default",
       kHeader + "\"a\"=\"caf\xe9\"\r\n",
       {},
       0,
       Only(SnapshotEntry("a", REG_SZ, "caf\xc3\xa9\0"s)),
       ""},
      {"names of keys and values in Windows-1252",
       kHeader + "[HKEY_LOCAL_MACHINE\\Software\\T\\Men\xfc]\r\n\"Gr\xf6\xdf"
                 "e\"=\"x\"\r\n",
       {},
       0,
       {{kPath, ""},
        {"Software\\T\\Men\xc3\xbc", SnapshotEntry("Gr\xc3\xb6\xc3\x9f"
                                                   "e",
                                                   REG_SZ, "x\0"s)}},
       ""},
      {"the euro sign, and a byte Windows-1252 leaves undefined, as Windows reads them",
       kHeader + "\"a\"=\"\x80\x81\"\r\n",
       {},
       0,
       Only(SnapshotEntry("a", REG_SZ, "\xe2\x82\xac\xc2\x81\0"s)),
       ""},
      {"hex(1), hex(2) and hex(7) data as ANSI bytes",
       kHeader +
           "\"s\"=hex(1):e9,00\r\n\"e\"=hex(2):25,e9,25,00\r\n\"m\"=hex(7):e9,00,61,00,00\r\n",
       {},
       0,
       Only(SnapshotEntry("s", REG_SZ, "\xc3\xa9\0"s) +
            SnapshotEntry("e", REG_EXPAND_SZ, "%\xc3\xa9%\0"s) +
            SnapshotEntry("m", REG_MULTI_SZ, "\xc3\xa9\0a\0\0"s)),
       ""},
      {"Russian in code page 1251",
       kHeader + "\"\xc8\xec\xff\"=\"\xcf\xf0\xe8\xe2\xe5\xf2\"\r\n",
       {"/codepage:1251"},
       0,
       Only(SnapshotEntry("\xd0\x98\xd0\xbc\xd1\x8f", REG_SZ,
                          "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\0"s)),
       ""},
      {"Japanese in code page 932, a trail byte that is a backslash",
       kHeader + "\"a\"=\"\x95\x5c\"\r\n",
       {"/CODEPAGE:932"},
       0,
       Only(SnapshotEntry("a", REG_SZ, "\xe8\xa1\xa8\0"s)),
       ""},
      {"UTF-8 on request",
       kHeader + "\"a\"=\"caf\xc3\xa9\"\r\n",
       {"/codepage:65001"},
       0,
       Only(SnapshotEntry("a", REG_SZ, "caf\xc3\xa9\0"s)),
       ""},
      {"UTF-8 without a request is Windows-1252, with a word about it",
       kHeader + "\"a\"=\"caf\xc3\xa9\"\r\n",
       {},
       0,
       Only(SnapshotEntry("a", REG_SZ, "caf\xc3\x83\xc2\xa9\0"s)),
       "/codepage:65001"},
      {"a DOS end-of-file byte ends the file",
       kHeader + "\"a\"=\"x\"\r\n\x1a",
       {},
       0,
       Only(SnapshotEntry("a", REG_SZ, "x\0"s)),
       ""},
      {"a DOS end-of-file byte right after the last value",
       "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\T]\n\"a\"=\"x\"\x1a",
       {},
       0,
       Only(SnapshotEntry("a", REG_SZ, "x\0"s)),
       ""},
      {"values after [-KEY] are skipped, the key deleted",
       kHeader + "[HKEY_LOCAL_MACHINE\\Software\\T\\Old]\r\n\"k\"=\"v\"\r\n"
                 "[-HKEY_LOCAL_MACHINE\\Software\\T\\Old]\r\n\"skipped\"=hex:01,\\\r\n  02\r\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\T]\r\n\"a\"=\"b\"\r\n",
       {},
       0,
       Only(SnapshotEntry("a", REG_SZ, "b\0"s)),
       "in.reg:7: "},
      {"a comment is never read, whatever its bytes",
       kHeader + "; \xaa \xc3\r\n\"a\"=\"x\"\r\n",
       {"/codepage:1253"},
       0,
       Only(SnapshotEntry("a", REG_SZ, "x\0"s)),
       ""},
      {"a byte that code page 1253 does not define",
       kHeader + "\"a\"=\"\xaa\"\r\n",
       {"/codepage:1253"},
       1,
       {},
       "in.reg:4: "},
      {"text that is not UTF-8 under /codepage:65001",
       kHeader + "\"a\"=\"caf\xe9\"\r\n",
       {"/codepage:65001"},
       1,
       {},
       "in.reg:4: "},
      {"hex(1) data cut inside a character of code page 932",
       kHeader + "\"a\"=hex(1):95\r\n",
       {"/codepage:932"},
       1,
       {},
       "in.reg:4: "},
      {"a code page this system does not know",
       kHeader,
       {"/codepage:4242"},
       1,
       {},
       "code page 4242"},
      {"a code page that is no number",
       kHeader,
       {"/codepage:latin1"},
       1,
       {},
       "code page \"latin1\""},
      {"a line break inside a value name, which export could not carry",
       kHeader + "\"a\rb\"=\"x\"\r\n",
       {},
       1,
       {},
       "in.reg:4: "},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.label);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kPath);
    const SRun run = Import(c);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.printed), std::string::npos) << run.err;
    if (run.status != 0 || c.status != 0) {
      EXPECT_TRUE(Snapshot(HKEY_LOCAL_MACHINE, kPath).empty());
      continue;
    }
    EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, kPath), c.stored);

    const std::string exported = m_store.File("out.reg");
    const SRun exportRun = RunTool({"export", kKey, exported, "/y"});
    EXPECT_EQ(exportRun.status, 0) << exportRun.err;
    if (exportRun.status != 0) continue;
    ASSERT_EQ(RunTool({"delete", kKey, "/f"}).status, 0);
    const SRun again = RunTool({"import", exported});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, kPath), c.stored);
  }
}

}  // namespace
