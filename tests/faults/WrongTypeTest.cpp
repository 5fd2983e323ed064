// A setting stored with the wrong type counts as absent: each case first stores the right
// type with a visible effect, then replaces it by every wrong form and expects the effect of
// an absent value.
#include <cstring>
#include <filesystem>
#include <vector>

#include "FaultFixture.h"
#include "logregistry/LogRegistry.h"
#include "sinks/Logger.h"

namespace {

struct RawValue {
  const char* name;
  DWORD type;
  std::vector<BYTE> data;
};

std::vector<BYTE> Bytes(const char* text, size_t size) {
  return std::vector<BYTE>(reinterpret_cast<const BYTE*>(text),
                           reinterpret_cast<const BYTE*>(text) + size);
}

// Wrong forms of an integer setting whose right value would be 1 (or 10 for levels).
std::vector<RawValue> WrongIntegers() {
  return {{"REG_SZ", REG_SZ, Bytes("1", 2)},
          {"REG_EXPAND_SZ", REG_EXPAND_SZ, Bytes("1", 2)},
          {"REG_MULTI_SZ", REG_MULTI_SZ, Bytes("1\0", 3)},
          {"REG_BINARY", REG_BINARY, {1, 0, 0, 0}},
          {"REG_QWORD", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
          // A REG_DWORD of another size than 4 is refused by RegSetValueExA itself.
          {"REG_NONE", REG_NONE, {1, 0, 0, 0}}};
}

std::vector<RawValue> WrongStrings() {
  return {{"REG_DWORD", REG_DWORD, {'a', 0, 0, 0}},
          {"REG_BINARY", REG_BINARY, Bytes("x.log", 6)},
          {"REG_QWORD", REG_QWORD, {'a', 0, 0, 0, 0, 0, 0, 0}},
          {"REG_EXPAND_SZ", REG_EXPAND_SZ, Bytes("x.log", 6)},
          {"REG_MULTI_SZ", REG_MULTI_SZ, Bytes("x.log\0", 7)},
          {"REG_NONE", REG_NONE, Bytes("x.log", 6)}};
}

// Stores the value as given, or fails the test (a form the store refuses cannot reach a load).
void SetRaw(const std::string& key, const char* name, const RawValue& value) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &handle, nullptr),
            ERROR_SUCCESS);
  static const BYTE kNoData = 0;
  EXPECT_EQ(
      RegSetValueExA(handle, name, 0, value.type, value.data.empty() ? &kNoData : value.data.data(),
                     static_cast<DWORD>(value.data.size())),
      ERROR_SUCCESS)
      << value.name;
  RegCloseKey(handle);
}

class WrongTypeTest : public FaultTest {};

TEST_F(WrongTypeTest, FlagsOfTheWrongTypeAreOff) {
  const std::pair<const char*, std::atomic<bool>*> flags[] = {{"ThreadID", &g_threadId},
                                                              {"Timestamp", &g_timestamp}};
  for (const auto& flag : flags) {
    for (const RawValue& wrong : WrongIntegers()) {
      SCOPED_TRACE(std::string(flag.first) + " as " + wrong.name);
      settings::SetDword(settings::kRoot, flag.first, 1);
      ASSERT_EQ(m_object->Reload(), S_OK);
      ASSERT_TRUE(flag.second->load());
      SetRaw(settings::kRoot, flag.first, wrong);
      ASSERT_EQ(m_object->Reload(), S_OK);
      EXPECT_FALSE(flag.second->load());
    }
    settings::DeleteValue(settings::kRoot, flag.first);
  }
}

TEST_F(WrongTypeTest, LevelsOfTheWrongTypeLeaveTheLevelInForce) {
  CLogRegistry& registry = registryscope::Registry();
  UseConsole();
  const std::string moduleKey = settings::ModuleKey(kApp, "faulty");
  for (const RawValue& wrong : WrongIntegers()) {
    SCOPED_TRACE(wrong.name);
    // Application level 35 in force, module level 10 of its own.
    settings::SetDword(settings::ApplicationKey(kApp), "DefaultLogLevel", 35);
    settings::SetDword(moduleKey, "DefaultLogLevel", 10);
    ASSERT_EQ(m_object->Reload(), S_OK);
    ASSERT_TRUE(m_object->IsSuppressed(11));
    // The module's level of the wrong type: the module follows the application's 35.
    SetRaw(moduleKey, "DefaultLogLevel", wrong);
    ASSERT_EQ(m_object->Reload(), S_OK);
    EXPECT_FALSE(m_object->IsSuppressed(35));
    EXPECT_TRUE(m_object->IsSuppressed(36));
    // The application's level of the wrong type: 35 stays in force for the default table.
    SetRaw(settings::ApplicationKey(kApp), "DefaultLogLevel", wrong);
    ASSERT_EQ(m_object->Reload(), S_OK);
    EXPECT_EQ(LevelTableEntry(registry.DefaultTable(), 36),
              registry.LoggerOfType(OutputType::None));
    EXPECT_EQ(LevelTableEntry(registry.DefaultTable(), 35),
              registry.LoggerOfType(OutputType::Console));
    settings::DeleteValue(moduleKey, "DefaultLogLevel");
  }
}

TEST_F(WrongTypeTest, OutputTypeOfTheWrongTypeLeavesTheOutput) {
  CLogRegistry& registry = registryscope::Registry();
  UseConsole();
  for (const RawValue& wrong : WrongIntegers()) {
    SCOPED_TRACE(wrong.name);
    SetRaw(settings::ApplicationKey(kApp), "OutputLoggerType", wrong);  // 1 would be the console
    settings::SetOutputType(settings::kRoot, OutputType::Debugger);
    ASSERT_EQ(m_object->Reload(), S_OK);
    EXPECT_EQ(registry.CurrentLogger(), registry.LoggerOfType(OutputType::Debugger))
        << "the root's type must win";
    settings::SetOutputType(settings::ApplicationKey(kApp), OutputType::Console);
    ASSERT_EQ(m_object->Reload(), S_OK);
    ASSERT_EQ(registry.CurrentLogger(), registry.LoggerOfType(OutputType::Console));
    settings::DeleteValue(settings::kRoot, "OutputLoggerType");
  }
}

TEST_F(WrongTypeTest, FileNameOfTheWrongTypeOpensNoFile) {
  CLogRegistry& registry = registryscope::Registry();
  UseConsole();
  settings::SetOutputType(settings::ApplicationKey(kApp), OutputType::File);
  for (const RawValue& wrong : WrongStrings()) {
    SCOPED_TRACE(wrong.name);
    SetRaw(settings::kRoot, "OutputFilename", wrong);
    SetRaw(settings::ApplicationKey(kApp), "OutputFilename", wrong);
    ASSERT_EQ(m_object->Reload(), S_OK);
    EXPECT_EQ(registry.CurrentLogger(), registry.LoggerOfType(OutputType::Console))
        << "an empty name opens nothing";
  }
  EXPECT_FALSE(std::filesystem::exists("x.log"));
  EXPECT_FALSE(std::filesystem::exists("a"));
}

}  // namespace
