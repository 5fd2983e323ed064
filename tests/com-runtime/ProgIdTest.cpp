// CLSIDFromProgID over a private store: ProgIDs as registration writes them, CurVer, and
// names that must not reach other keys.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <orvane/platform/windows.h>

#include "support/Settings.h"
#include "support/TempStore.h"

namespace {

// {C0DE0000-0000-4000-8000-000000000071} and ...72
constexpr CLSID kFirstVersion = {0xC0DE0000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x71}};
constexpr CLSID kSecondVersion = {0xC0DE0000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x72}};
const char kFirstText[] = "{C0DE0000-0000-4000-8000-000000000071}";
const char kSecondText[] = "{C0DE0000-0000-4000-8000-000000000072}";

void SetDefault(const std::string& key, const std::string& value) {
  settings::SetString(key, nullptr, value, HKEY_CLASSES_ROOT);
}

class ProgIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefault("Vantrel Probe.1\\CLSID", kFirstText);
    SetDefault("Vantrel Probe.2\\CLSID", kSecondText);
    SetDefault("Vantrel Probe\\CLSID", kSecondText);
    SetDefault("Vantrel Probe\\CurVer", "Vantrel Probe.2");
    SetDefault("Only Current\\CurVer", "Vantrel Probe.1");
    SetDefault("Dangling Current\\CurVer", "Nowhere.1");
    SetDefault("Escaping Current\\CurVer", "CLSID\\{C0DE0000-0000-4000-8000-000000000071}");
    SetDefault("Not A Class\\CLSID", "Vantrel Probe.1");
    settings::CreateKey("No Class", HKEY_CLASSES_ROOT);
    SetDefault("Caf\xC3\xA9.1\\CLSID", kFirstText);
    // A class key whose own CLSID subkey a backslash in the ProgID would reach.
    SetDefault(std::string("CLSID\\") + kFirstText + "\\CLSID", kSecondText);
  }
  TempStore m_store;
};

struct ProgIdCase {
  const wchar_t* progId;
  HRESULT expected;
  const CLSID* classId;  // for S_OK
};

TEST_F(ProgIdTest, FindsTheRegisteredClassOrSaysTheProgIdIsUnknown) {
  const std::wstring tooLong(256, L'x');  // longer than any key name
  const ProgIdCase cases[] = {
      {L"Vantrel Probe.1", S_OK, &kFirstVersion},
      {L"vantrel probe.2", S_OK, &kSecondVersion},  // names ignore case
      {L"Vantrel Probe", S_OK, &kSecondVersion},    // its own CLSID before its CurVer
      {L"Only Current", S_OK, &kFirstVersion},      // no CLSID: the current version's
      {L"Caf\u00E9.1", S_OK, &kFirstVersion},
      {L"Unknown.1", CO_E_CLASSSTRING, nullptr},
      {L"No Class", CO_E_CLASSSTRING, nullptr},
      {L"Dangling Current", CO_E_CLASSSTRING, nullptr},
      {L"Escaping Current", CO_E_CLASSSTRING, nullptr},
      {L"Not A Class", CO_E_CLASSSTRING, nullptr},
      {L"", CO_E_CLASSSTRING, nullptr},
      {L"CLSID\\{C0DE0000-0000-4000-8000-000000000071}", CO_E_CLASSSTRING, nullptr},
      {L"Bad\xD800", CO_E_CLASSSTRING, nullptr},  // a lone surrogate has no UTF-8 form
      {tooLong.c_str(), CO_E_CLASSSTRING, nullptr},
  };
  for (const ProgIdCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.progId)));
    CLSID found = kSecondVersion;
    EXPECT_EQ(CLSIDFromProgID(c.progId, &found), c.expected);
    EXPECT_TRUE(IsEqualCLSID(found, c.classId != nullptr ? *c.classId : CLSID{}));
  }
}

TEST_F(ProgIdTest, NullArgumentsAreRefused) {
  CLSID found{};
  EXPECT_EQ(CLSIDFromProgID(nullptr, &found), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromProgID(L"Vantrel Probe.1", nullptr), E_INVALIDARG);
}

TEST_F(ProgIdTest, StoreThatCannotBeReadIsNoUnknownProgId) {
  const std::string notADirectory = m_store.File("plain-file");
  std::ofstream(notADirectory) << "x";
  setenv("ORVANE_REGISTRY", (notADirectory + "/registry.db").c_str(), 1);
  CLSID found = kFirstVersion;
  EXPECT_EQ(CLSIDFromProgID(L"Vantrel Probe.1", &found), REGDB_E_READREGDB);
  EXPECT_TRUE(IsEqualCLSID(found, CLSID{}));
}

}  // namespace
