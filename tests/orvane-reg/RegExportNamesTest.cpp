// What export writes, import reads back the same: awkward names come back exactly, and a
// name a .reg file cannot carry is refused at export, naming its key, before anything is
// lost. Export writes through a temporary file of its own, never through a fixed name.
#include <dirent.h>
#include <gtest/gtest.h>
#include <orvane/platform/registry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "orvane-reg/ToolRunner.h"
#include "support/Files.h"
#include "support/TempStore.h"

using namespace regtooltest;

namespace {

const char kOdd[] = "Software\\Odd";

class RegExportNamesTest : public ::testing::Test {
 protected:
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    DIR* folder = opendir(m_store.Directory().c_str());
    while (const dirent* entry = folder ? readdir(folder) : nullptr) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && name.rfind(".orvane-reg", 0) == 0) names.push_back(name);
    }
    if (folder) closedir(folder);
    return names;
  }

  TempStore m_store;
};

TEST_F(RegExportNamesTest, AwkwardNamesComeBackExactlyOrAreRefusedAtExport) {
  const struct {
    std::string key, value;
    const char* refusal;  // nullptr: exported and imported back exactly
  } cases[] = {
      {"quote\"key", "quote\"value\\back", nullptr},
      {"semi;colon #hash", " lead, trail ", nullptr},
      {"bracket]key", "=equals[", nullptr},
      {"tab\tkey", "tab\tvalue", nullptr},
      {"-dash", "@", nullptr},
      {"\xc3\xbcn\xc3\xaf", "v\xc3\xa4lue \xf0\x9f\x98\x80", nullptr},
      {"K", "line\nbreak", "value \"line\\nbreak\": the value name holds a line break"},
      {"K", "cr\rname", "value \"cr\\rname\": the value name holds a line break"},
      {"line\nkey", "v", "\\Odd\\line\\nkey\": the key name holds a line break"},
      {"K", "caf\xe9", "value \"caf\\xe9\": the value name is not valid UTF-8"},
      {"caf\xe9", "v", "\\Odd\\caf\\xe9\": the key name is not valid UTF-8"},
  };
  const std::string file = m_store.File("odd.reg");
  for (const auto& c : cases) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(c.key + " / " + c.value + (utf8 ? " /utf8" : ""));
      RegDeleteTreeA(HKEY_LOCAL_MACHINE, kOdd);
      unlink(file.c_str());
      SetValue(HKEY_LOCAL_MACHINE, std::string(kOdd) + "\\" + c.key, c.value, REG_SZ,
               std::string("data\0", 5));
      const auto before = Snapshot(HKEY_LOCAL_MACHINE, kOdd);
      std::vector<std::string> args = {"export", "HKLM\\Software\\Odd", file};
      if (utf8) args.push_back("/utf8");
      const SRun exported = RunTool(args);
      if (c.refusal) {
        EXPECT_EQ(exported.status, 1);
        EXPECT_NE(exported.err.find(c.refusal), std::string::npos) << exported.err;
        EXPECT_EQ(access(file.c_str(), F_OK), -1) << "a refused export wrote a file";
        EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, kOdd), before);
        continue;
      }
      ASSERT_EQ(exported.status, 0) << exported.err;
      ASSERT_EQ(RunTool({"delete", "HKLM\\Software\\Odd", "/f"}).status, 0);
      const SRun imported = RunTool({"import", file});
      EXPECT_EQ(imported.status, 0) << imported.err;
      EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, kOdd), before);
    }
  }
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(RegExportNamesTest, ExportNeverWritesThroughAPlantedTemporaryName) {
  SetValue(HKEY_LOCAL_MACHINE, kOdd, "v", REG_SZ, std::string("data\0", 5));
  const std::string file = m_store.File("settings.reg");
  const std::string victim = m_store.File("victim");
  ASSERT_TRUE(files::WriteFile(victim, "precious"));
  ASSERT_EQ(symlink(victim.c_str(), (file + ".orvane-reg-tmp").c_str()), 0);
  ASSERT_TRUE(files::WriteFile(file, "old export"));
  chmod(file.c_str(), 0640);

  const SRun run = RunTool({"export", "HKLM\\Software\\Odd", file, "/y"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(files::ReadFile(victim), "precious");
  EXPECT_EQ(files::ReadFile(file).substr(0, 2), "\xFF\xFE");
  struct stat info;
  ASSERT_EQ(lstat(file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "a replaced file keeps its modes";

  // Refused, failed and successful exports leave no temporary file behind.
  EXPECT_EQ(RunTool({"export", "HKLM\\Software\\Odd", file}).status, 1);
  EXPECT_EQ(RunTool({"export", "HKLM\\Software\\Missing", m_store.File("none.reg")}).status, 1);
  EXPECT_EQ(RunTool({"export", "HKLM\\Software\\Odd", m_store.File("no/such/folder.reg")}).status,
            1);
  EXPECT_EQ(RunTool({"export", "HKLM\\Software\\Odd", m_store.File("new.reg")}).status, 0);
  EXPECT_TRUE(FolderEntries().empty());
}

}  // namespace
