// Values: each type, sizes and ERROR_MORE_DATA, the default value, names, enumeration.
#include <gtest/gtest.h>
#include <orvane/platform/registry.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform-registry/RegistryTestHelpers.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

// Writes values under one key and reads them back by name or by index, checking the bytes, the
// type, and how the size parameter changes. The fixture makes the key anew for each test and
// closes it afterwards; the store member is constructed before SetUp runs and destroyed after
// TearDown, so the key is used only while the store exists. Size parameters work both ways: they
// carry the capacity in and the stored or needed size out, which is why the tests set them again
// before a further call.
class RegistryValueTest : public ::testing::Test {
 protected:
  void SetUp() override { m_key = Create(HKEY_LOCAL_MACHINE, "Software\\Values"); }
  void TearDown() override { RegCloseKey(m_key); }

  TempStore m_store;
  HKEY m_key = nullptr;
};

// One value to store and read back. The label serves as the value's name and as the trace text, so
// labels must differ; bytes holds the exact data, embedded NULs included.
struct STypeCase {
  const char* label;
  DWORD type;
  std::string bytes;
};

TEST_F(RegistryValueTest, EveryTypeRoundTripsWithItsSizeAndMoreData) {
  // Lengths are given explicitly because a std::string made from a bare literal stops at the first
  // NUL: "a\0bc\0\0" would shrink from 6 bytes to 1.
  const STypeCase cases[] = {
      {"sz", REG_SZ, std::string("hello\0", 6)},
      {"expand", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9)},
      {"multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
      {"qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {"binary", REG_BINARY, std::string("\x00\xff\x10\x00", 4)},
      {"empty binary", REG_BINARY, std::string()},
      {"none", REG_NONE, std::string("\x01", 1)},
      {"other type", 0x12345, std::string("xyz", 3)},
      // Windows keeps a value of any size for every type, and so does the store.
      {"empty dword", REG_DWORD, std::string()},
      {"short dword", REG_DWORD, std::string("\x01\x02\x03", 3)},
      {"long dword", REG_DWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {"empty qword", REG_QWORD, std::string()},
      {"short qword", REG_QWORD, std::string("\x01\x02\x03\x04", 4)},
  };
  for (const STypeCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(
        RegSetValueExA(m_key, c.label, 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                       static_cast<DWORD>(c.bytes.size())),
        ERROR_SUCCESS);
    // No case uses this type, so a match below shows that the call wrote it.
    DWORD type = 0xDEAD;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExA(m_key, c.label, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.bytes.size());

    // The 8 spare bytes keep buffer[exact] inside the vector, even for an empty value, and the
    // fill shows any write beyond the data.
    std::vector<BYTE> buffer(c.bytes.size() + 8, 0xAA);
    // An empty value has no smaller buffer to try: size - 1 would wrap round from 0 to the largest
    // DWORD.
    if (!c.bytes.empty()) {
      DWORD small = size - 1;
      EXPECT_EQ(RegQueryValueExA(m_key, c.label, nullptr, &type, buffer.data(), &small),
                ERROR_MORE_DATA);
      // A buffer that is too small gets the needed size back: "sz" is offered 5 bytes and reports
      // 6.
      EXPECT_EQ(small, size);
    }
    DWORD exact = size;
    ASSERT_EQ(RegQueryValueExA(m_key, c.label, nullptr, &type, buffer.data(), &exact),
              ERROR_SUCCESS);
    EXPECT_EQ(exact, size);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + exact), c.bytes);
    EXPECT_EQ(buffer[exact], 0xAA);  // nothing written past a terminated value
  }
}

// Without a NUL after the given size (with one, the terminator is taken in, as on Windows).
TEST_F(RegistryValueTest, StringSetWithoutTerminatorKeepsItsSizeAndIsTerminatedWhenRoomAllows) {
  ASSERT_EQ(RegSetValueExA(m_key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcd"), 3),
            ERROR_SUCCESS);
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  DWORD size = sizeof buffer;
  ASSERT_EQ(
      RegQueryValueExA(m_key, "Bare", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
      ERROR_SUCCESS);
  // The added terminator is not counted: buffer[3] is NUL, yet the size stays at the 3 stored
  // bytes.
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(buffer, "abc");

  std::memset(buffer, 'x', sizeof buffer);
  size = 3;  // exactly the stored bytes: no room, no terminator
  ASSERT_EQ(
      RegQueryValueExA(m_key, "Bare", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
      ERROR_SUCCESS);
  // Reads one byte past the data; the 'x' there is still the fill.
  EXPECT_EQ(std::string(buffer, 4), "abcx");

  // Stores a, NUL, b. The next byte in the literal is 'c', so no terminator is taken in.
  ASSERT_EQ(
      RegSetValueExA(m_key, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>("a\0bc"), 3),
      ERROR_SUCCESS);
  std::memset(buffer, 'x', sizeof buffer);
  size = sizeof buffer;
  ASSERT_EQ(
      RegQueryValueExA(m_key, "Multi", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  // A multi-string ends with two NULs, so bytes 3 and 4 are filled in and byte 5 keeps its mark.
  EXPECT_EQ(std::string(buffer, 6), std::string("a\0b\0\0x", 6));
}

TEST_F(RegistryValueTest, MissingValuesAndTheDefaultValue) {
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(m_key, "Missing", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(m_key, "Missing"), ERROR_FILE_NOT_FOUND);
  // The default value is absent until set, under the null and the empty name alike.
  EXPECT_EQ(RegQueryValueExA(m_key, nullptr, nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ValueNames(m_key), std::vector<std::string>{});

  ASSERT_EQ(SetString(m_key, nullptr, "default"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(m_key, "Named", "n"), ERROR_SUCCESS);
  EXPECT_EQ(Query(m_key, ""), std::string("default\0", 8));
  EXPECT_EQ(Query(m_key, nullptr), std::string("default\0", 8));
  // The default value is listed under the empty name, here first because it was set first.
  EXPECT_EQ(ValueNames(m_key), (std::vector<std::string>{"", "Named"}));

  EXPECT_EQ(RegDeleteValueA(m_key, ""), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(m_key, nullptr, nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ValueNames(m_key), std::vector<std::string>{"Named"});
}

TEST_F(RegistryValueTest, ValueNamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
  ASSERT_EQ(SetDword(m_key, "LogLevel", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(m_key, "LOGLEVEL", 2), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(m_key, "loglevel"), 2u);
  // Setting the value under another case replaced its data without adding a second value or
  // changing the listed name.
  EXPECT_EQ(ValueNames(m_key), std::vector<std::string>{"LogLevel"});
  // A value may change its type when set again.
  ASSERT_EQ(SetString(m_key, "loglevel", "text"), ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(Query(m_key, "LogLevel", nullptr, &type), std::string("text\0", 5));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(RegDeleteValueA(m_key, "LOGlevel"), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(m_key), std::vector<std::string>{});
}

TEST_F(RegistryValueTest, ValueNamesUpTo16383Characters) {
  // The limit counts characters without the terminator: 16383 is accepted, and one more is refused
  // for setting and querying alike.
  const std::string longest(16383, 'v');
  const std::string tooLong(16384, 'v');
  EXPECT_EQ(SetDword(m_key, longest.c_str(), 5), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(m_key, longest.c_str()), 5u);
  EXPECT_EQ(SetDword(m_key, tooLong.c_str(), 5), ERROR_INVALID_PARAMETER);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(m_key, tooLong.c_str(), nullptr, nullptr, nullptr, &size),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ValueNames(m_key), std::vector<std::string>{longest});
}

TEST_F(RegistryValueTest, EnumerationBuffersAndEnd) {
  for (const char* name : {"Alpha", "beta", "Gamma", "_under"})
    ASSERT_EQ(SetString(m_key, name, std::string(name) + "-data"), ERROR_SUCCESS);
  // This order fixes the indexes used below: 0 is Alpha, 1 beta, 2 Gamma, and 4 is one past the
  // end.
  EXPECT_EQ(ValueNames(m_key), (std::vector<std::string>{"Alpha", "beta", "Gamma", "_under"}));

  char name[16];
  BYTE data[32];
  DWORD type = 0;
  DWORD nameLength = 5;  // "Alpha" needs 6 with its terminator
  DWORD dataSize = sizeof data;
  EXPECT_EQ(RegEnumValueA(m_key, 0, name, &nameLength, nullptr, &type, data, &dataSize),
            ERROR_MORE_DATA);

  // Both lengths are set again because the previous call may have changed them.
  nameLength = sizeof name;
  dataSize = 4;  // "Alpha-data\0" needs 11
  EXPECT_EQ(RegEnumValueA(m_key, 0, name, &nameLength, nullptr, &type, data, &dataSize),
            ERROR_MORE_DATA);
  EXPECT_EQ(dataSize, 11u);

  nameLength = sizeof name;
  dataSize = sizeof data;
  ASSERT_EQ(RegEnumValueA(m_key, 1, name, &nameLength, nullptr, &type, data, &dataSize),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "beta");
  // The name length leaves out the terminator, while the data size includes it: "beta-data" is 9
  // characters and 10 bytes.
  EXPECT_EQ(nameLength, 4u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(dataSize, 10u);
  EXPECT_STREQ(reinterpret_cast<char*>(data), "beta-data");

  nameLength = sizeof name;
  dataSize = 0;  // size only
  ASSERT_EQ(RegEnumValueA(m_key, 2, name, &nameLength, nullptr, nullptr, nullptr, &dataSize),
            ERROR_SUCCESS);
  EXPECT_EQ(dataSize, 11u);

  nameLength = sizeof name;
  EXPECT_EQ(RegEnumValueA(m_key, 4, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
}

}  // namespace
