// orvane-reg's query, add and delete, run as a program against a private store.
#include <gtest/gtest.h>
#include <orvane/platform/registry.h>

#include <string>

#include "orvane-reg/ToolRunner.h"
#include "support/TempStore.h"

using namespace regtooltest;

namespace {

const char kKey[] = "HKLM\\Software\\Tool";

class RegToolTest : public ::testing::Test {
 protected:
  std::string Stored(const char* name, DWORD* type = nullptr) {
    HKEY key = nullptr;
    std::string data(256, '\0');
    DWORD size = static_cast<DWORD>(data.size());
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tool", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return "<no key>";
    const LONG rc =
        RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(&data[0]), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? data.substr(0, size) : "<no value>";
  }

  TempStore m_store;
};

TEST_F(RegToolTest, AddStoresEachTypeAndQueryShowsItAsRegExeDoes) {
  const struct {
    const char* type;
    const char* data;
    DWORD storedType;
    std::string stored;
    const char* shown;
  } cases[] = {
      {"REG_SZ", "C:\\logs\\a b.log", REG_SZ, std::string("C:\\logs\\a b.log\0", 16),
       "C:\\logs\\a b.log"},
      {"reg_expand_sz", "%HOME%\\x", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9), "%HOME%\\x"},
      {"REG_MULTI_SZ", "one\\0two", REG_MULTI_SZ, std::string("one\0two\0\0", 9), "one\\0two"},
      {"REG_DWORD", "30", REG_DWORD, std::string("\x1e\0\0\0", 4), "0x1e"},
      {"REG_DWORD", "0xFFFFFFFF", REG_DWORD, std::string("\xff\xff\xff\xff", 4), "0xffffffff"},
      {"REG_QWORD", "0x100000000", REG_QWORD, std::string("\0\0\0\0\1\0\0\0", 8), "0x100000000"},
      {"REG_BINARY", "00ff1A", REG_BINARY, std::string("\0\xff\x1a", 3), "00FF1A"},
      {"REG_NONE", "", REG_NONE, std::string(), ""},
  };
  int index = 0;
  for (const auto& c : cases) {
    const std::string name = "V" + std::to_string(index++);
    SCOPED_TRACE(name + " " + c.type);
    const SRun add = RunTool({"add", kKey, "/v", name, "/t", c.type, "/d", c.data});
    ASSERT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(add.out, "The operation completed successfully.\n");
    DWORD type = 0;
    EXPECT_EQ(Stored(name.c_str(), &type), c.stored);
    EXPECT_EQ(type, c.storedType);

    const SRun query = RunTool({"query", kKey, "/v", name});
    ASSERT_EQ(query.status, 0) << query.err;
    const std::string typeName = c.type == std::string("reg_expand_sz") ? "REG_EXPAND_SZ" : c.type;
    EXPECT_EQ(query.out, "\nHKEY_LOCAL_MACHINE\\Software\\Tool\n    " + name + "    " + typeName +
                             "    " + c.shown + "\n\n");
  }
}

TEST_F(RegToolTest, MultiStringSeparatorCanBeChosen) {
  ASSERT_EQ(
      RunTool({"add", kKey, "/v", "Sep", "/t", "REG_MULTI_SZ", "/s", ",", "/d", "x,y\\0z"}).status,
      0);
  EXPECT_EQ(Stored("Sep"), std::string("x\0y\\0z\0\0", 8));
  const SRun empty = RunTool({"add", kKey, "/v", "E", "/t", "REG_MULTI_SZ", "/d", "a\\0\\0b"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("empty string"), std::string::npos);
}

TEST_F(RegToolTest, BadArgumentsFailWithOneMessageAndChangeNothing) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"add", kKey, "/v", "D", "/t", "REG_DWORD", "/d", "4294967296"}, "REG_DWORD"},
      {{"add", kKey, "/v", "D", "/t", "REG_DWORD", "/d", "-1"}, "REG_DWORD"},
      {{"add", kKey, "/v", "D", "/t", "REG_DWORD", "/d", "12abc"}, "REG_DWORD"},
      {{"add", kKey, "/v", "D", "/t", "REG_QWORD", "/d", "0x"}, "REG_QWORD"},
      {{"add", kKey, "/v", "D", "/t", "REG_BINARY", "/d", "zz"}, "hexadecimal"},
      {{"add", kKey, "/v", "D", "/t", "REG_FOO"}, "Invalid type"},
      {{"add", kKey, "/v", "D", "/ve"}, "exclude"},
      {{"add", kKey, "/v"}, "needs an argument"},
      {{"add", kKey, "/x"}, "unknown switch"},
      {{"add", "HKCU\\Software\\Tool", "/v", "D"}, "Invalid key name"},
      {{"add", "HKLM\\Software\\\\Tool", "/v", "D"}, "Invalid key name"},
      {{"query", "HKLM\\Software\\Missing"}, "unable to find"},
      {{"frobnicate", kKey}, "Unknown verb"},
      {{"export", kKey}, "KEY and FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const SRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
  EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "Software\\Tool").size(), 0u);
}

TEST_F(RegToolTest, AddRefusesToOverwriteWithoutForce) {
  ASSERT_EQ(RunTool({"add", kKey, "/v", "Level", "/t", "REG_DWORD", "/d", "20"}).status, 0);
  const SRun again = RunTool({"add", kKey, "/v", "Level", "/t", "REG_DWORD", "/d", "30"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("/f"), std::string::npos);
  EXPECT_EQ(Stored("Level"), std::string("\x14\0\0\0", 4));
  ASSERT_EQ(RunTool({"add", kKey, "/v", "LEVEL", "/t", "REG_DWORD", "/d", "30", "/f"}).status, 0);
  EXPECT_EQ(Stored("Level"), std::string("\x1e\0\0\0", 4));
  // A key alone may be added again: nothing is overwritten.
  EXPECT_EQ(RunTool({"add", kKey}).status, 0);
  EXPECT_EQ(RunTool({"add", kKey}).status, 0);
}

TEST_F(RegToolTest, DefaultValueWithVe) {
  const SRun unset = RunTool({"query", kKey, "/ve"});
  EXPECT_EQ(unset.status, 1);  // no key yet
  ASSERT_EQ(RunTool({"add", kKey, "/v", "Other"}).status, 0);
  EXPECT_EQ(RunTool({"query", kKey, "/ve"}).out,
            "\nHKEY_LOCAL_MACHINE\\Software\\Tool\n    (Default)    REG_SZ    (value not set)\n\n");
  ASSERT_EQ(RunTool({"add", kKey, "/ve", "/d", "server.so"}).status, 0);
  EXPECT_EQ(Stored(""), std::string("server.so\0", 10));
  EXPECT_EQ(RunTool({"query", kKey, "/ve"}).out,
            "\nHKEY_LOCAL_MACHINE\\Software\\Tool\n    (Default)    REG_SZ    server.so\n\n");
  ASSERT_EQ(RunTool({"delete", kKey, "/ve", "/f"}).status, 0);
  EXPECT_EQ(Stored(""), "<no value>");
}

TEST_F(RegToolTest, QueryListsValuesThenSubkeysAndRecursesWithS) {
  ASSERT_EQ(RunTool({"add", kKey, "/v", "Top", "/d", "t"}).status, 0);
  ASSERT_EQ(RunTool({"add", std::string(kKey) + "\\b", "/v", "Inner", "/t", "REG_DWORD", "/d", "1"})
                .status,
            0);
  ASSERT_EQ(RunTool({"add", std::string(kKey) + "\\A\\Deep", "/v", "Inner", "/d", "x"}).status, 0);

  EXPECT_EQ(RunTool({"query", "hklm\\software\\tool"}).out,
            "\nHKEY_LOCAL_MACHINE\\software\\tool\n"
            "    Top    REG_SZ    t\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\software\\tool\\A\n"
            "HKEY_LOCAL_MACHINE\\software\\tool\\b\n");
  EXPECT_EQ(RunTool({"query", kKey, "/s"}).out,
            "\nHKEY_LOCAL_MACHINE\\Software\\Tool\n"
            "    Top    REG_SZ    t\n"
            "\nHKEY_LOCAL_MACHINE\\Software\\Tool\\A\n"
            "\nHKEY_LOCAL_MACHINE\\Software\\Tool\\A\\Deep\n"
            "    Inner    REG_SZ    x\n"
            "\nHKEY_LOCAL_MACHINE\\Software\\Tool\\b\n"
            "    Inner    REG_DWORD    0x1\n"
            "\n");
  const SRun search = RunTool({"query", kKey, "/v", "inner", "/s"});
  EXPECT_EQ(search.status, 0);
  EXPECT_NE(search.out.find("End of search: 2 match(es) found."), std::string::npos);
  EXPECT_EQ(search.out.find("Top"), std::string::npos);
  EXPECT_EQ(RunTool({"query", kKey, "/v", "Nowhere", "/s"}).status, 1);
  EXPECT_EQ(RunTool({"query", kKey, "/v", "Nowhere"}).status, 1);
}

TEST_F(RegToolTest, RootNamesAndClassesRoot) {
  for (const char* root : {"HKCR", "hkey_classes_root", "HKEY_LOCAL_MACHINE\\Software\\Classes"}) {
    const SRun run = RunTool({"add", std::string(root) + "\\CLSID\\{1}", "/ve", "/d", root, "/f"});
    EXPECT_EQ(run.status, 0) << root << run.err;
  }
  const SRun run = RunTool({"query", "HKCR\\CLSID\\{1}", "/ve"});
  EXPECT_EQ(run.out,
            "\nHKEY_CLASSES_ROOT\\CLSID\\{1}\n    (Default)    REG_SZ    "
            "HKEY_LOCAL_MACHINE\\Software\\Classes\n\n");
}

TEST_F(RegToolTest, DeleteNeedsForceWithoutATerminalAndRemovesTheWholeTree) {
  ASSERT_EQ(RunTool({"add", std::string(kKey) + "\\A\\B", "/v", "X", "/d", "1"}).status, 0);
  ASSERT_EQ(RunTool({"add", kKey, "/v", "Y", "/d", "2"}).status, 0);
  ASSERT_EQ(RunTool({"add", kKey, "/v", "Z", "/d", "3"}).status, 0);
  const auto before = Snapshot(HKEY_LOCAL_MACHINE, "Software\\Tool");

  const SRun refused = RunTool({"delete", kKey});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("not a terminal"), std::string::npos);
  EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "Software\\Tool"), before);

  ASSERT_EQ(RunTool({"delete", kKey, "/v", "Y", "/f"}).status, 0);
  EXPECT_EQ(Stored("Y"), "<no value>");
  EXPECT_EQ(Stored("Z"), std::string("3\0", 2));
  EXPECT_EQ(RunTool({"delete", kKey, "/v", "Y", "/f"}).status, 1);
  ASSERT_EQ(RunTool({"delete", kKey, "/va", "/f"}).status, 0);
  EXPECT_EQ(Stored("Z"), "<no value>");

  ASSERT_EQ(RunTool({"delete", kKey, "/f"}).status, 0);
  EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "Software\\Tool").size(), 0u);
  EXPECT_EQ(RunTool({"delete", kKey, "/f"}).status, 1);
  EXPECT_EQ(RunTool({"delete", "HKLM", "/f"}).status, 1);
  EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "Software\\Classes").size(), 1u);
}

TEST_F(RegToolTest, HelpPrintsUsage) {
  for (const char* help : {"/?", "--help"}) {
    const SRun run = RunTool({help});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("orvane-reg query KEY"), std::string::npos);
  }
  const SRun bare = RunTool({});
  EXPECT_EQ(bare.status, 1);
  EXPECT_NE(bare.err.find("Usage"), std::string::npos);
}

}  // namespace
