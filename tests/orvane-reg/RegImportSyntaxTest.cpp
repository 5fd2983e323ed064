// .reg text as reg.exe reads it, a table: the lines after a key line -> exit status and the
// values the key holds; where reg.exe would skip a line in silence, the import is refused
// with the line and nothing is imported.
#include <gtest/gtest.h>
#include <orvane/platform/registry.h>

#include <string>

#include "orvane-reg/ToolRunner.h"
#include "support/Files.h"
#include "support/TempStore.h"

using namespace regtooltest;

namespace {

const char kHead[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Imp]\n";  // lines 1 to 3

std::string Dword(const char* name, uint32_t value) {
  return SnapshotEntry(name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), 4));
}

class RegImportSyntaxTest : public ::testing::Test {
 protected:
  SRun Import(const std::string& bytes) { return ImportText(m_store.File("in.reg"), bytes); }

  TempStore m_store;
};

TEST_F(RegImportSyntaxTest, LinesAfterAKey) {
  const struct {
    std::string lines;
    int status;
    std::string values;  // of Software\Imp when imported; for a refusal, where and why
  } cases[] = {
      // Comments and blanks.
      {"# a comment\n\"A\"=dword:00000001\n", 0, Dword("A", 1)},
      {"\"A\"=dword:00000001 ; note\n", 0, Dword("A", 1)},
      {"\"A\"=dword:1;note\n", 0, Dword("A", 1)},
      {"\"S\"=\"x;y\" ; note\n", 0, SnapshotEntry("S", REG_SZ, std::string("x;y\0", 4))},
      {"\"B\"=hex:01,02 ; note\n", 0, SnapshotEntry("B", REG_BINARY, "\x01\x02")},
      {"\"G\"=- ; gone\n", 0, ""},
      {"\"A\"=dword:  00000008\n", 0, Dword("A", 8)},
      {"\"A\"\t=\tdword:\t00000008\t\n", 0, Dword("A", 8)},
      {"; a comment that ends in a backslash \\\n\"A\"=dword:00000002\n", 0, Dword("A", 2)},
      // Hex lists over several lines.
      {"\"B\"=hex:01,\\\n; comment\n# comment\n  02\n", 0,
       SnapshotEntry("B", REG_BINARY, "\x01\x02")},
      {"\"B\"=hex:01,\\\n\n  \t\n  02\n", 0, SnapshotEntry("B", REG_BINARY, "\x01\x02")},
      {"\"B\"=hex:01,02,\\", 0, SnapshotEntry("B", REG_BINARY, "\x01\x02")},
      // Expandable and multiple strings get the terminator they lack.
      {"\"E\"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00\n", 0,
       SnapshotEntry("E", REG_EXPAND_SZ, std::string("%PATH%\0", 7))},
      {"\"M\"=hex(7):4c,00,69,00,6e,00,65,00\n", 0,
       SnapshotEntry("M", REG_MULTI_SZ, std::string("Line\0", 5))},
      // Values of any size, as Windows keeps them.
      {"\"Z\"=hex(4):\n", 0, SnapshotEntry("Z", REG_DWORD, "")},
      {"\"T\"=hex(4):01,02,03\n", 0, SnapshotEntry("T", REG_DWORD, "\x01\x02\x03")},
      {"\"Q\"=hex(b):01\n", 0, SnapshotEntry("Q", REG_QWORD, "\x01")},
      // Only hex data continues onto the next line.
      {"\"A\"=dword:1234\\\n5678\n", 1, "in.reg:4: a '\\' at the end of a line continues only hex"},
      {"\"S\"=\"Test \\\nValue\"\n", 1, "in.reg:4: a '\\' at the end of a line continues only hex"},
      {"[HKEY_LOCAL_MACHINE\\Software\\hand\\\nSubkey1]\n", 1,
       "in.reg:4: a '\\' at the end of a line continues only hex"},
      {"\"B\"=hex:01,\\\n\"C\"=\"x\"\n", 1, "in.reg:5: the hex data of line 4 goes on"},
      // What Windows does not take.
      {"\"S\"=\"a\\0b\"\n", 1, "in.reg:4: a string may not hold \\0"},
      {std::string("\"A\0B\"=dword:1\n", 14), 1, "in.reg:4: a value name may not hold a NUL"},
      {std::string("[HKEY_LOCAL_MACHINE\\Software\\Imp\\A\0B]\n", 39), 1,
       "in.reg:4: a key name may not hold a NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Imp");
    const SRun run = Import(kHead + c.lines);
    EXPECT_EQ(run.status, c.status) << run.err;
    const auto stored = Snapshot(HKEY_LOCAL_MACHINE, "Software\\Imp");
    if (c.status == 0) {
      EXPECT_EQ(stored, (std::map<std::string, std::string>{{"Software\\Imp", c.values}}));
    } else {
      EXPECT_TRUE(stored.empty());
      EXPECT_NE(run.err.find(c.values), std::string::npos) << run.err;
    }
  }
}

TEST_F(RegImportSyntaxTest, NulInAUtf16NameIsRefusedWithItsLine) {
  const std::string file = "\xFF\xFE" + Utf16(std::string(kHead) + "\"A") + std::string(2, '\0') +
                           Utf16("B\"=dword:1\r\n");
  const SRun run = Import(file);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("in.reg:4: a value name may not hold a NUL"), std::string::npos)
      << run.err;
  EXPECT_TRUE(Snapshot(HKEY_LOCAL_MACHINE, "Software\\Imp").empty());
}

}  // namespace
