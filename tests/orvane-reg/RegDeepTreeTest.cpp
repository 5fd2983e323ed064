// A tree far deeper than a key path can name (the store may refuse to make it so deep:
// then as deep as it lets): query, export and delete walk it without running out of
// stack, refuse what lies below the depth a path reaches, and delete all of it.
#include <gtest/gtest.h>
#include <orvane/platform/RegistryTransaction.h>
#include <orvane/platform/registry.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "orvane-reg/ToolRunner.h"
#include "support/TempStore.h"

using namespace regtooltest;

namespace {

constexpr int kLevels = 30000;
constexpr size_t kPathDepth = 512;  // names in a key path, below its root

// Makes Software\Deep\d\d\... one level at a time; returns the levels below Deep.
int MakeDeepTree() {
  int made = 0;
  EXPECT_EQ(OrvaneRegBeginTransaction(), ERROR_SUCCESS);
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  while (key && made < kLevels) {
    HKEY child = nullptr;
    if (RegCreateKeyExA(key, "d", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr) !=
        ERROR_SUCCESS)
      break;  // as deep as the store lets: the value goes on the deepest key
    RegCloseKey(key);
    key = child;
    ++made;
  }
  if (key) {
    EXPECT_EQ(RegSetValueExA(key, "Bottom", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  EXPECT_EQ(OrvaneRegCommitTransaction(), ERROR_SUCCESS);
  return made;
}

TEST(RegDeepTreeTest, ToolsWalkAnyDepthWithoutCrashing) {
  TempStore store;
  const int levels = MakeDeepTree();
  ASSERT_GT(levels, 0);
  std::fprintf(stderr, "the store made %d levels below Software\\Deep\n", levels);
  const bool tooDeep = 2 + static_cast<size_t>(levels) > kPathDepth;

  const SRun query = RunTool({"query", "HKLM\\Software\\Deep", "/s"});
  EXPECT_EQ(query.status, tooDeep ? 1 : 0) << query.err;
  if (tooDeep) {
    EXPECT_NE(query.err.find("more than 512 levels deep"), std::string::npos);
  }
  const SRun search = RunTool({"query", "HKLM\\Software\\Deep", "/v", "Bottom", "/s"});
  EXPECT_EQ(search.status, tooDeep ? 1 : 0) << search.err;

  const std::string file = store.File("deep.reg");
  const SRun exported = RunTool({"export", "HKLM\\Software\\Deep", file});
  EXPECT_EQ(exported.status, tooDeep ? 1 : 0) << exported.err;
  if (tooDeep) {
    EXPECT_NE(exported.err.find("more than 512 levels deep, where import could not create it"),
              std::string::npos)
        << exported.err.substr(0, 200);
    EXPECT_EQ(access(file.c_str(), F_OK), -1);
  }

  const SRun removed = RunTool({"delete", "HKLM\\Software\\Deep", "/f"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Deep", 0, KEY_READ, &gone),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
