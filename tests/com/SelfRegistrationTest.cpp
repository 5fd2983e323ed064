// DllRegisterServer and DllUnregisterServer against a private store.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <orvane/orvane.h>

#include "com/ComTestModule.h"
#include "com/RegistryDump.h"
#include "serverkit/ServerModule.h"
#include "support/Settings.h"
#include "support/TempStore.h"

STDAPI DllRegisterServer(void);
STDAPI DllUnregisterServer(void);

namespace {

const char kClassKey[] = "Software\\Classes\\CLSID\\{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15}";

std::string Sz(const std::string& text) { return std::to_string(REG_SZ) + ":" + text; }

// The ten writes, as they appear below HKEY_LOCAL_MACHINE.
RegistryDump ExpectedEntries() {
  const std::string classKey = kClassKey;
  const std::string classId = "{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15}";
  return {
      {"Software", {}},
      {"Software\\Classes", {}},
      {"Software\\Classes\\CLSID", {}},
      {classKey, {{"", Sz("Vantrel Orvane")}}},
      {classKey + "\\InprocServer32",
       {{"", Sz(TestProgramPath())}, {"ThreadingModel", Sz("Both")}}},
      {classKey + "\\ProgID", {{"", Sz("Vantrel Orvane.1")}}},
      {classKey + "\\VersionIndependentProgID", {{"", Sz("Vantrel Orvane")}}},
      {"Software\\Classes\\Vantrel Orvane", {{"", Sz("Vantrel Orvane")}}},
      {"Software\\Classes\\Vantrel Orvane\\CLSID", {{"", Sz(classId)}}},
      {"Software\\Classes\\Vantrel Orvane\\CurVer", {{"", Sz("Vantrel Orvane.1")}}},
      {"Software\\Classes\\Vantrel Orvane.1", {{"", Sz("Vantrel Orvane")}}},
      {"Software\\Classes\\Vantrel Orvane.1\\CLSID", {{"", Sz(classId)}}},
  };
}

std::string DefaultValue(const char* path) {
  return settings::ReadString(path, nullptr, HKEY_CLASSES_ROOT);
}

class SelfRegistrationTest : public ::testing::Test {
 protected:
  TempStore m_store;
};

TEST_F(SelfRegistrationTest, RegisterWritesExactlyTheTenEntries) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  const RegistryDump after = DumpRegistry(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(after, ExpectedEntries()) << DescribeDifference(ExpectedEntries(), after);
}

TEST_F(SelfRegistrationTest, RegisterTwiceOverwritesInsteadOfAdding) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // A stale path from an earlier installation is replaced.
  ASSERT_NO_THROW(settings::SetString(std::string(kClassKey) + "\\InprocServer32", nullptr,
                                      "/old/place/liborvane.so"));
  ASSERT_EQ(DllRegisterServer(), S_OK);
  const RegistryDump after = DumpRegistry(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(after, ExpectedEntries()) << DescribeDifference(ExpectedEntries(), after);
}

TEST_F(SelfRegistrationTest, ProgIdsLeadBackToTheClass) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  for (const char* progIdClass : {"Vantrel Orvane.1\\CLSID", "Vantrel Orvane\\CLSID"}) {
    const std::string text = DefaultValue(progIdClass);
    const std::wstring wide(text.begin(), text.end());
    CLSID classId{};
    ASSERT_EQ(CLSIDFromString(wide.c_str(), &classId), S_OK) << progIdClass << ": " << text;
    EXPECT_TRUE(IsEqualCLSID(classId, CLSID_OrvaneLogger)) << progIdClass;
  }
  for (const wchar_t* progId : {L"Vantrel Orvane.1", L"Vantrel Orvane"}) {
    CLSID classId{};
    EXPECT_EQ(CLSIDFromProgID(progId, &classId), S_OK);
    EXPECT_TRUE(IsEqualCLSID(classId, CLSID_OrvaneLogger));
  }
  EXPECT_EQ(DefaultValue("Vantrel Orvane\\CurVer"), "Vantrel Orvane.1");
  EXPECT_EQ(DefaultValue("CLSID\\{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F15}\\ProgID"),
            "Vantrel Orvane.1");
}

TEST_F(SelfRegistrationTest, UnregisterRemovesTheThreeTreesWithWhatOthersAddedAndNothingElse) {
  // Neighbours whose names share a prefix with ours, and the component's settings.
  ASSERT_NO_THROW(settings::SetString(
      "Software\\Classes\\CLSID\\{7A3C61E2-5B1D-4F0A-9C2E-3D81B7A40F16}", nullptr, "Neighbour"));
  ASSERT_NO_THROW(
      settings::SetString("Software\\Classes\\Vantrel Orvane.2", nullptr, "Next version"));
  ASSERT_NO_THROW(
      settings::SetString("Software\\Classes\\Vantrel Orvane Tools\\CLSID", nullptr, "{0}"));
  ASSERT_NO_THROW(settings::SetString("Software\\Vantrel\\Logging\\Orvane", "OutputFilename",
                                      "/tmp/orvane.log"));
  const RegistryDump unrelated = DumpRegistry(HKEY_LOCAL_MACHINE);

  ASSERT_EQ(DllRegisterServer(), S_OK);
  // Others' additions below our keys, several levels deep.
  ASSERT_NO_THROW(settings::SetString(std::string(kClassKey) + "\\InprocServer32\\Extra\\Deeper",
                                      "Note", "added later"));
  ASSERT_NO_THROW(
      settings::SetString(std::string(kClassKey) + "\\Implemented Categories\\{A}", nullptr, ""));
  ASSERT_NO_THROW(
      settings::SetString("Software\\Classes\\Vantrel Orvane.1\\Shell\\Open", "Verb", "open"));
  ASSERT_NO_THROW(settings::SetString("Software\\Classes\\Vantrel Orvane", "Extra", "value"));

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  const RegistryDump after = DumpRegistry(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(after, unrelated) << DescribeDifference(unrelated, after);
}

TEST_F(SelfRegistrationTest, UnregisterWhenNothingIsRegisteredChangesNothing) {
  ASSERT_NO_THROW(settings::SetString(
      "Software\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000001}", nullptr, "Someone"));
  const RegistryDump before = DumpRegistry(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_EQ(DumpRegistry(HKEY_LOCAL_MACHINE), before);
}

// Not reporting S_OK here is deliberate: a registration tool must not announce entries
// that were never written.
TEST_F(SelfRegistrationTest, StoreThatCannotBeOpenedIsReportedAsFailure) {
  const std::string notADirectory = m_store.File("plain-file");
  std::ofstream(notADirectory) << "x";
  setenv("ORVANE_REGISTRY", (notADirectory + "/registry.db").c_str(), 1);
  EXPECT_TRUE(FAILED(DllRegisterServer()));
  EXPECT_TRUE(FAILED(DllUnregisterServer()));
}

TEST_F(SelfRegistrationTest, ModuleThatCannotNameItsFileRegistersNothing) {
  const RegistryDump before = DumpRegistry(HKEY_LOCAL_MACHINE);
  const HINSTANCE instance = g_moduleInstance;
  g_moduleInstance = reinterpret_cast<HINSTANCE>(0x1000);
  const HRESULT result = DllRegisterServer();
  g_moduleInstance = instance;
  EXPECT_TRUE(FAILED(result));
  EXPECT_EQ(DumpRegistry(HKEY_LOCAL_MACHINE), before);
}

}  // namespace
