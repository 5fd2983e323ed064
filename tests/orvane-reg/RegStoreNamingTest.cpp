// orvane-reg names the store and the key when a call fails, makes no store only to read or
// delete, and says when an added key keeps another spelling.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "orvane-reg/ToolRunner.h"
#include "support/TempStore.h"

using namespace regtooltest;

namespace {

class RegStoreNamingTest : public ::testing::Test {
 protected:
  TempStore m_store;
};

TEST_F(RegStoreNamingTest, NeverMakesAStoreToReadOrDelete) {
  const std::string key = "HKLM\\Software\\Vantrel\\Logging\\Orvane";
  const std::string exported = m_store.File("out.reg");
  const std::vector<std::vector<std::string>> verbs = {{"query", key},
                                                       {"query", key, "/s"},
                                                       {"query", key, "/v", "Timestamp", "/s"},
                                                       {"export", key, exported},
                                                       {"delete", key, "/f"},
                                                       {"delete", key, "/va", "/f"}};
  for (const auto& verb : verbs) {
    const SRun run = RunTool(verb);
    EXPECT_EQ(run.status, 1) << verb[0];
    EXPECT_EQ(run.err,
              "ERROR: The system was unable to find the specified registry key or value. "
              "(HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane: the store " +
                  m_store.Path() + " does not exist)\n")
        << verb[0];
    EXPECT_NE(access(m_store.Path().c_str(), F_OK), 0) << verb[0] << " made the store";
    EXPECT_NE(access(exported.c_str(), F_OK), 0) << verb[0] << " wrote a file";
  }
}

TEST_F(RegStoreNamingTest, NeverMakesAKeyToRead) {
  ASSERT_EQ(RunTool({"add", "HKLM\\Software\\Tool", "/v", "kept", "/d", "1", "/f"}).status, 0);
  const auto before = Snapshot(HKEY_LOCAL_MACHINE, "Software");
  const std::string missing = "HKLM\\Software\\Tool\\Missing\\Deeper";
  const std::string exported = m_store.File("out.reg");
  const std::vector<std::vector<std::string>> verbs = {
      {"query", missing},
      {"query", missing, "/s"},
      {"query", missing, "/v", "kept"},
      {"query", "HKLM\\Software\\Tool", "/v", "absent"},
      {"export", missing, exported}};
  for (const auto& verb : verbs) {
    EXPECT_EQ(RunTool(verb).status, 1) << verb[0] << " " << verb[1];
    EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "Software"), before)
        << verb[0] << " " << verb[1] << " made a key";
    EXPECT_NE(access(exported.c_str(), F_OK), 0) << verb[0] << " wrote a file";
  }
}

TEST_F(RegStoreNamingTest, AFailureNamesTheKeyAndTheStore) {
  ASSERT_EQ(RunTool({"add", "HKLM\\Software\\Tool", "/f"}).status, 0);
  const SRun missing = RunTool({"query", "HKLM\\Software\\Tool\\Missing"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "ERROR: The system was unable to find the specified registry key or value. "
            "(HKEY_LOCAL_MACHINE\\Software\\Tool\\Missing, in the store " +
                m_store.Path() + ")\n");
}

TEST_F(RegStoreNamingTest, SaysWhenItMakesAStore) {
  const SRun made = RunTool({"add", "HKLM\\Software\\Tool", "/f"});
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.err, "NOTE: made a new, empty registry store: " + m_store.Path() + "\n");
  EXPECT_EQ(RunTool({"add", "HKLM\\Software\\Tool", "/f"}).err, "");
}

TEST_F(RegStoreNamingTest, AnAddedKeyKeepsItsOldSpelling) {
  const std::string billing =
      "HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing";
  ASSERT_EQ(
      RunTool({"add", billing + "\\db", "/v", "DefaultLogLevel", "/t", "REG_DWORD", "/d", "20"})
          .status,
      0);
  const SRun respelt = RunTool(
      {"add", billing + "\\DB", "/v", "DefaultLogLevel", "/t", "REG_DWORD", "/d", "42", "/f"});
  EXPECT_EQ(respelt.status, 0);
  EXPECT_EQ(
      respelt.err,
      "NOTE: HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings"
      "\\Billing\\DB already exists as \"db\": the key keeps its old spelling (a module's key "
      "must spell the module's name exactly).\n");
  const std::string path = "Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\Billing";
  const auto stored = Snapshot(HKEY_LOCAL_MACHINE, path);
  EXPECT_EQ(stored.count(path + "\\db"), 1u);
  EXPECT_EQ(RunTool({"add", billing + "\\db", "/v", "DefaultLogLevel", "/t", "REG_DWORD", "/d",
                     "42", "/f"})
                .err,
            "");
}

}  // namespace
