// orvane-reg import and export: the regedit formats, round trips, malformed files and an
// import killed half way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <orvane/platform/registry.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "orvane-reg/ToolRunner.h"
#include "support/Files.h"
#include "support/TempStore.h"

using namespace regtooltest;

namespace {

// One file's content in every data kind, written with \n; the encodings below derive
// from it. REGEDIT4 takes hex(2)/hex(7) as bytes, version 5 as UTF-16LE.
std::string Body(bool unicode) {
  const std::string expand = unicode ? "25,00,48,00,4f,00,4d,00,45,00,25,00,00,00"  // %HOME%
                                     : "25,48,4f,4d,45,25,00";
  const std::string multi = unicode ? "61,00,00,00,62,00,00,00,00,00" : "61,00,62,00,00";
  return "; a comment, then a blank line\n"
         "\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Imp]\n"
         "@=\"default text\"\n"
         "\"Path\"=\"C:\\\\logs\\\\\\\"q\\\".log\"\n"
         "\"Level\"=dword:0000001e\n"
         "\"Blob\"=hex:00,01,\\\n"
         "  fe,ff\n"
         "\"Expand\"=hex(2):" +
         expand +
         "\n"
         "\"Multi\"=hex(7):" +
         multi +
         "\n"
         "\"Big\"=hex(b):01,00,00,00,00,00,00,80\n"
         "\"None\"=hex(0):\n"
         "\"Odd\"=hex(12345):0a\n"
         "\"Gone\"=\"x\"\n"
         "\"Gone\"=-\n"
         "\n"
         "[HKLM\\Software\\Imp\\Sub]\n"
         "\"Inner\"=dword:1\n"
         "[HKEY_CLASSES_ROOT\\Imp.Class]\n"
         "@=\"class\"\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Imp\\Doomed\\Deep]\n"
         "[-HKEY_LOCAL_MACHINE\\Software\\Imp\\Doomed]\n";
}

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::map<std::string, std::string> ExpectedImport() {
  std::map<std::string, std::string> expected;
  // In the file's order, which the store keeps.
  expected["Software\\Imp"] =
      SnapshotEntry("", REG_SZ, std::string("default text\0", 13)) +
      SnapshotEntry("Path", REG_SZ, std::string("C:\\logs\\\"q\".log\0", 16)) +
      SnapshotEntry("Level", REG_DWORD, std::string("\x1e\0\0\0", 4)) +
      SnapshotEntry("Blob", REG_BINARY, std::string("\x00\x01\xfe\xff", 4)) +
      SnapshotEntry("Expand", REG_EXPAND_SZ, std::string("%HOME%\0", 7)) +
      SnapshotEntry("Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)) +
      SnapshotEntry("Big", REG_QWORD, std::string("\x01\0\0\0\0\0\0\x80", 8)) +
      SnapshotEntry("None", REG_NONE, "") + SnapshotEntry("Odd", 0x12345, "\x0a");
  expected["Software\\Imp\\Sub"] = SnapshotEntry("Inner", REG_DWORD, std::string("\x01\0\0\0", 4));
  return expected;
}

class RegImportTest : public ::testing::Test {
 protected:
  SRun Import(const std::string& bytes) { return ImportText(m_store.File("in.reg"), bytes); }

  TempStore m_store;
};

TEST_F(RegImportTest, EachFormatAndEncodingImportsEveryDataKind) {
  const std::string v5 = "Windows Registry Editor Version 5.00\n\n";
  const struct {
    const char* label;
    std::string bytes;
  } files[] = {
      {"REGEDIT4, LF", "REGEDIT4\n\n" + Body(false)},
      {"REGEDIT4, CRLF", Crlf("REGEDIT4\n\n" + Body(false))},
      {"5.00 UTF-16LE with BOM, CRLF", "\xFF\xFE" + Utf16(Crlf(v5 + Body(true)))},
      {"5.00 UTF-8 with BOM", "\xEF\xBB\xBF" + Crlf(v5 + Body(true))},
      {"5.00 UTF-8, LF", v5 + Body(true)},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.label);
    ASSERT_EQ(RunTool({"delete", "HKLM\\Software\\Imp", "/f"}).status,
              Snapshot(HKEY_LOCAL_MACHINE, "Software\\Imp").empty() ? 1 : 0);
    const SRun run = Import(file.bytes);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "Software\\Imp"), ExpectedImport());
    EXPECT_EQ(Snapshot(HKEY_CLASSES_ROOT, "Imp.Class")["Imp.Class"],
              SnapshotEntry("", REG_SZ, std::string("class\0", 6)));
  }
}

TEST_F(RegImportTest, NonAsciiTextSurvivesUtf16) {
  // "Größe" = "Ümlaut" in UTF-16LE, with a character beyond the BMP in the data.
  const std::string file = "\xFF\xFE" +
                           Utf16(
                               "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Uni]\r\n\"Gr") +
                           std::string("\xf6\0\xdf\0", 4) + Utf16("e\"=\"") +
                           std::string("\x3d\xd8\x00\xde", 4) + Utf16("\"\r\n");
  ASSERT_EQ(Import(file).status, 0);
  EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "Software\\Uni")["Software\\Uni"],
            SnapshotEntry("Gr\xc3\xb6\xc3\x9f"
                          "e",
                          REG_SZ, std::string("\xf0\x9f\x98\x80\0", 5)));
}

TEST_F(RegImportTest, ExportWritesRegeditsFormatAndImportsBackToTheSameTree) {
  ASSERT_EQ(Import("Windows Registry Editor Version 5.00\n\n" + Body(true)).status, 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Imp\\Sub\\Edge", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::string longBinary(300, '\x5a');
  const std::string bare = "no terminator";
  const std::string lines = std::string("line one\r\nline two\0", 19);
  ASSERT_EQ(RegSetValueExA(key, "Long", 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(longBinary.data()), 300),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(bare.data()),
                           static_cast<DWORD>(bare.size())),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Lines", 0, REG_SZ, reinterpret_cast<const BYTE*>(lines.data()),
                           static_cast<DWORD>(lines.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const auto before = Snapshot(HKEY_LOCAL_MACHINE, "Software\\Imp");

  const std::string file = m_store.File("out.reg");
  const SRun exported = RunTool({"export", "HKLM\\Software\\Imp", file});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string bytes = files::ReadFile(file);
  EXPECT_EQ(bytes.substr(0, 2 + 2 * 44),
            "\xFF\xFE" + Utf16("Windows Registry Editor Version 5.00\r\n\r\n[HKE"));
  EXPECT_NE(bytes.find(Utf16("\"Level\"=dword:0000001e\r\n")), std::string::npos);
  EXPECT_NE(bytes.find(Utf16(",\\\r\n  5a,")), std::string::npos);  // long lists wrap
  // Values come out in the order the imported file had them.
  const size_t path = bytes.find(Utf16("\"Path\"="));
  const size_t level = bytes.find(Utf16("\"Level\"="));
  const size_t blob = bytes.find(Utf16("\"Blob\"="));
  EXPECT_TRUE(path < level && level < blob) << path << " " << level << " " << blob;
  EXPECT_EQ(bytes.substr(bytes.size() - 8), Utf16("\r\n\r\n"));

  ASSERT_EQ(RunTool({"delete", "HKLM\\Software\\Imp", "/f"}).status, 0);
  ASSERT_EQ(RunTool({"import", file}).status, 0);
  EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "Software\\Imp"), before);

  const SRun again = RunTool({"export", "HKLM\\Software\\Imp", file});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("/y"), std::string::npos);
  EXPECT_EQ(RunTool({"export", "HKLM\\Software\\Imp\\Sub", file, "/y"}).status, 0);
  EXPECT_NE(files::ReadFile(file), bytes);
  EXPECT_EQ(RunTool({"export", "HKLM\\Software\\Missing", m_store.File("none.reg")}).status, 1);
  struct stat info;
  EXPECT_NE(stat(m_store.File("none.reg").c_str(), &info), 0);
}

TEST_F(RegImportTest, MalformedFilesFailWithTheirLineAndChangeNothing) {
  ASSERT_EQ(RunTool({"add", "HKLM\\Software\\Imp", "/v", "Kept", "/d", "yes"}).status, 0);
  const auto before = Snapshot(HKEY_LOCAL_MACHINE, "Software");
  const std::string head =
      "Windows Registry Editor Version 5.00\n\n[HKLM\\Software\\Imp]\n"
      "\"Kept\"=\"overwritten\"\n[HKLM\\Software\\Imp\\New]\n";  // lines 1-5
  const struct {
    std::string text;
    int line;
    const char* message;
  } cases[] = {
      {"", 1, "empty"},
      {"Windows Registry Editor Version 4.00\n", 1, "not a registry file"},
      {"\n\nREGEDIT5\n", 3, "not a registry file"},
      {head + "[HKLM\\Software\\Imp\n", 6, "']'"},
      {head + "[HKCU\\Software\\Imp]\n", 6, "unknown root"},
      {head + "[]\n", 6, "empty key"},
      {head + "\"Name\"=dword:123456789\n", 6, "dword"},
      {head + "\"Name\"=dword:xyz\n", 6, "dword"},
      {head + "\"Name\"=hex:0g\n", 6, "hex byte"},
      {head + "\"Name\"=hex:01,,02\n", 6, "hex byte"},
      {head + "\"Name\"=hex:123\n", 6, "hex byte"},
      {head + "\"Name\"=hex(zz):00\n", 6, "type number"},
      {head + "\"Name\"=hex(2):41\n", 6, "odd number"},
      {head + "\"Name\"=\"unterminated\n", 6, "closing quote"},
      {head + "\"Name\"=\"a\" trailing\n", 6, "after the string"},
      {head + "\"Name\" \"a\"\n", 6, "'='"},
      {head + "\"Name=\"a\"\n", 6, "'='"},
      {head + "\"Name\"=word:1\n", 6, "unrecognised value"},
      {head + "garbage line\n", 6, "unrecognised line"},
      {head + "\"Blob\"=hex:00,\\\n  01,\\\n  zz\n\"Next\"=\"x\"\n", 8, "hex byte \"zz\""},
      {"Windows Registry Editor Version 5.00\n\"NoKey\"=\"x\"\n", 2, "follow a [key]"},
      {head + "\"Caf\xE9\"=\"latin-1, not UTF-8\"\n", 6, "not valid UTF-8"},
      // Found only while applying: the store refuses the name.
      {head + "[HKLM\\Software\\\\Imp]\n", 6, "Invalid key name"},
      {head + "[-HKLM]\n", 6, "Access is denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SRun run = Import(c.text);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("in.reg:" + std::to_string(c.line) + ": "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "Software"), before);
  }
  const SRun missing = RunTool({"import", m_store.File("missing.reg")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("missing.reg"), std::string::npos);
}

TEST_F(RegImportTest, ImportKilledHalfWayLeavesAllOrNothing) {
  constexpr int kValues = 20000;
  std::string file = "Windows Registry Editor Version 5.00\n\n[HKLM\\Software\\Bulk]\n";
  for (int i = 0; i < kValues; ++i)
    file += "\"V" + std::to_string(i) + "\"=\"" + std::string(100, 'x') + "\"\n";
  const std::string path = m_store.File("bulk.reg");
  files::WriteFile(path, file);
  ASSERT_EQ(RunTool({"add", "HKLM\\Software\\Other"}).status, 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(ToolPath().c_str(), ToolPath().c_str(), "import", path.c_str(), nullptr);
    _exit(127);
  }
  // Kill it once its transaction has started writing (the store's log has grown), or after
  // it ends.
  const std::string log = m_store.Path() + "-wal";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct stat info;
  int status = 0;
  bool ended = false;
  while (!(stat(log.c_str(), &info) == 0 && info.st_size > 0) &&
         std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (!ended) {
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
  }
  const size_t values = [] {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Bulk", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return size_t{0};
    size_t count = 0;
    char name[64];
    for (DWORD length = sizeof name;
         RegEnumValueA(key, static_cast<DWORD>(count), name, &length, nullptr, nullptr, nullptr,
                       nullptr) == ERROR_SUCCESS;
         length = sizeof name)
      ++count;
    RegCloseKey(key);
    return count;
  }();
  EXPECT_TRUE(values == 0 || values == static_cast<size_t>(kValues)) << values;
  EXPECT_TRUE(ended || values == 0) << "killed, yet the import took effect";
  EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "Software\\Other").size(), 1u);
}

}  // namespace
