// ACE's configuration interface over the registry store.
#include <gtest/gtest.h>
#include <orvane/platform/AceRegistryConfiguration.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform-registry/RegistryTestHelpers.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

class AceConfigurationTest : public ::testing::Test {
 protected:
  TempStore m_store;
  ACE_Configuration_Win32Registry m_config{HKEY_LOCAL_MACHINE};
};

std::vector<std::string> Sections(ACE_Configuration& config,
                                  const ACE_Configuration_Section_Key& key) {
  std::vector<std::string> names;
  ACE_TString name;
  int index = 0;
  int rc = 0;
  while ((rc = config.enumerate_sections(key, index++, name)) == 0)
    names.emplace_back(name.c_str());
  EXPECT_EQ(rc, 1);
  return names;
}

TEST_F(AceConfigurationTest, ExpandPathCreatesOnlyWhenAsked) {
  ACE_Configuration_Section_Key key;
  EXPECT_NE(m_config.expand_path(m_config.root_section(), "Software\\Ace\\Deep", key, false), 0);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Ace"));
  ASSERT_EQ(m_config.expand_path(m_config.root_section(), "Software\\Ace\\Deep", key, true), 0);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Ace\\Deep"));
  ASSERT_EQ(m_config.set_integer_value(key, "Level", 30), 0);

  ACE_Configuration_Section_Key again;
  ASSERT_EQ(m_config.expand_path(m_config.root_section(), "SOFTWARE\\ace\\deep", again, false), 0);
  u_int level = 0;
  EXPECT_EQ(m_config.get_integer_value(again, "Level", level), 0);
  EXPECT_EQ(level, 30u);

  ACE_Configuration_Section_Key section;
  EXPECT_EQ(m_config.open_section(m_config.root_section(), "Software\\Ace", false, section), 0);
  EXPECT_NE(m_config.open_section(section, "Missing", false, section), 0);
  EXPECT_NE(m_config.open_section(section, "", true, section), 0);
}

TEST_F(AceConfigurationTest, EmptyPathLeavesAnUnsetKeyThatEveryOperationRefuses) {
  ACE_Configuration_Section_Key key;
  EXPECT_EQ(m_config.expand_path(m_config.root_section(), "", key, false), 0);
  u_int number = 0;
  ACE_TString text;
  ACE_Configuration::VALUETYPE type;
  ACE_Configuration_Section_Key child;
  EXPECT_NE(m_config.get_integer_value(key, "X", number), 0);
  EXPECT_NE(m_config.get_string_value(key, "X", text), 0);
  EXPECT_NE(m_config.enumerate_sections(key, 0, text), 0);
  EXPECT_NE(m_config.enumerate_values(key, 0, text, type), 0);
  EXPECT_NE(m_config.set_integer_value(key, "X", 1), 0);
  EXPECT_NE(m_config.open_section(key, "Software", false, child), 0);
}

TEST_F(AceConfigurationTest, ValuesOfEachKindAndTypeChecks) {
  ACE_Configuration_Section_Key key;
  ASSERT_EQ(m_config.expand_path(m_config.root_section(), "Software\\Values", key, true), 0);
  const unsigned char bytes[] = {0, 1, 2, 0xFF};
  ASSERT_EQ(m_config.set_string_value(key, "File", "out.log"), 0);
  ASSERT_EQ(m_config.set_integer_value(key, "Type", 3), 0);
  ASSERT_EQ(m_config.set_binary_value(key, "Blob", bytes, sizeof bytes), 0);
  ASSERT_EQ(m_config.set_string_value(key, "", "default"), 0);

  ACE_TString text;
  u_int number = 0;
  void* data = nullptr;
  size_t length = 0;
  EXPECT_EQ(m_config.get_string_value(key, "file", text), 0);
  EXPECT_STREQ(text.c_str(), "out.log");
  EXPECT_EQ(m_config.get_string_value(key, nullptr, text), 0);
  EXPECT_STREQ(text.c_str(), "default");
  EXPECT_EQ(m_config.get_integer_value(key, "TYPE", number), 0);
  EXPECT_EQ(number, 3u);
  ASSERT_EQ(m_config.get_binary_value(key, "Blob", data, length), 0);
  ASSERT_EQ(length, sizeof bytes);
  EXPECT_EQ(std::memcmp(data, bytes, length), 0);
  delete[] static_cast<char*>(data);

  // A read of the wrong type fails rather than misreading.
  EXPECT_NE(m_config.get_integer_value(key, "File", number), 0);
  EXPECT_NE(m_config.get_string_value(key, "Type", text), 0);
  EXPECT_NE(m_config.get_binary_value(key, "Type", data, length), 0);
  EXPECT_NE(m_config.get_integer_value(key, "Missing", number), 0);

  // Values written by other tools: a string without its terminator, a short binary.
  HKEY raw = nullptr;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Values", raw), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(raw, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcd"), 3),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(raw, "Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("x"), 2),
            ERROR_SUCCESS);
  RegCloseKey(raw);
  EXPECT_EQ(m_config.get_string_value(key, "Bare", text), 0);
  EXPECT_STREQ(text.c_str(), "abc");
  const std::string longText(5000, 'L');
  ASSERT_EQ(m_config.set_string_value(key, "Long", longText.c_str()), 0);
  EXPECT_EQ(m_config.get_string_value(key, "Long", text), 0);
  EXPECT_EQ(std::string(text.c_str()), longText);
  ASSERT_EQ(m_config.remove_value(key, "Long"), 0);

  const struct {
    const char* name;
    ACE_Configuration::VALUETYPE type;
  } kinds[] = {{"File", ACE_Configuration::STRING},
               {"Type", ACE_Configuration::INTEGER},
               {"Blob", ACE_Configuration::BINARY},
               {"Expand", ACE_Configuration::INVALID}};
  for (const auto& kind : kinds) {
    ACE_Configuration::VALUETYPE type = ACE_Configuration::STRING;
    EXPECT_EQ(m_config.find_value(key, kind.name, type), 0) << kind.name;
    EXPECT_EQ(type, kind.type) << kind.name;
  }
  ACE_Configuration::VALUETYPE type;
  EXPECT_NE(m_config.find_value(key, "Missing", type), 0);

  std::vector<std::string> names;
  int index = 0;
  while (m_config.enumerate_values(key, index++, text, type) == 0) names.emplace_back(text.c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"File", "Type", "Blob", "", "Bare", "Expand"}));
  EXPECT_EQ(m_config.enumerate_values(key, static_cast<int>(names.size()), text, type), 1);

  EXPECT_EQ(m_config.remove_value(key, "File"), 0);
  EXPECT_NE(m_config.remove_value(key, "File"), 0);
  EXPECT_NE(m_config.get_string_value(key, "File", text), 0);
}

TEST_F(AceConfigurationTest, SectionsEnumerateAndRemoveRecursivelyOnlyWhenAsked) {
  ACE_Configuration_Section_Key apps;
  ASSERT_EQ(m_config.expand_path(m_config.root_section(), "Software\\Apps", apps, true), 0);
  for (const char* path : {"Billing\\netio", "Billing\\db", "Audit"}) {
    ACE_Configuration_Section_Key made;
    ASSERT_EQ(m_config.expand_path(apps, path, made, true), 0) << path;
    ASSERT_EQ(m_config.set_integer_value(made, "DefaultLogLevel", 20), 0);
  }
  EXPECT_EQ(Sections(m_config, apps), (std::vector<std::string>{"Audit", "Billing"}));

  EXPECT_NE(m_config.remove_section(apps, "Billing", false), 0);
  EXPECT_NE(m_config.remove_section(apps, "Billing\\db", true), 0);  // one name only
  EXPECT_EQ(m_config.remove_section(apps, "Billing", true), 0);
  EXPECT_EQ(m_config.remove_section(apps, "Audit", false), 0);
  EXPECT_NE(m_config.remove_section(apps, "Audit", false), 0);
  EXPECT_EQ(Sections(m_config, apps), std::vector<std::string>{});
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Apps\\Billing"));
}

TEST_F(AceConfigurationTest, KeysOutliveTheirParentsAndSeeDeletion) {
  ACE_Configuration_Section_Key key;
  {
    ACE_Configuration_Section_Key parent;
    ASSERT_EQ(m_config.expand_path(m_config.root_section(), "Software\\Life", parent, true), 0);
    ASSERT_EQ(m_config.open_section(parent, "Child", true, key), 0);
  }
  EXPECT_EQ(m_config.set_integer_value(key, "V", 5), 0);
  ASSERT_EQ(RegDeleteValueA(HKEY_LOCAL_MACHINE, "unused"), ERROR_FILE_NOT_FOUND);
  ACE_Configuration_Section_Key life;
  ASSERT_EQ(m_config.expand_path(m_config.root_section(), "Software\\Life", life, false), 0);
  ASSERT_EQ(m_config.remove_section(life, "Child", true), 0);
  u_int value = 0;
  EXPECT_NE(m_config.get_integer_value(key, "V", value), 0);
}

}  // namespace
