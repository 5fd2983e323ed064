// The registry functions where a program ported from Windows can tell them apart from
// Windows: one row per call, with its arguments, the code it returns and what it leaves in
// its out-parameters. Every row starts from the same small tree.
#include <gtest/gtest.h>
#include <orvane/platform/registry.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform-registry/RegistryTestHelpers.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

constexpr const char* kContract = "Software\\Contract";
// Marks a buffer or out-parameter the call must leave alone.
constexpr DWORD kUntouched = 0xDEADBEEF;
const HKEY kUntouchedKey = reinterpret_cast<HKEY>(uintptr_t{0x5EED});

struct SRow {
  const char* call;
  std::function<std::string()> run;  // "rc=<code>" and the out-parameters it left
  const char* expected;
};

std::string Rc(LONG rc) { return "rc=" + std::to_string(rc); }

std::string Word(const char* name, DWORD value) {
  return std::string(" ") + name + "=" +
         (value == kUntouched ? "untouched" : std::to_string(value));
}

// What a call left in an HKEY out-parameter, as far as a caller can tell.
std::string Result(HKEY result) {
  if (result == kUntouchedKey) return " result=untouched";
  if (result == nullptr) return " result=null";
  if (result == HKEY_CLASSES_ROOT) return " result=HKEY_CLASSES_ROOT";
  if (result == HKEY_LOCAL_MACHINE) return " result=HKEY_LOCAL_MACHINE";
  return " result=new";
}

// HKLM\Software\Contract: values made in the order Alpha (REG_SZ "abcdef"), zeta (REG_DWORD
// 7), Mid (REG_BINARY 01 02 03), and the subkey Sub\Deep; HKCR\CLSID.
void BuildTree() {
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kContract);
  HKEY key = Create(HKEY_LOCAL_MACHINE, kContract);
  ASSERT_EQ(SetString(key, "Alpha", "abcdef"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "zeta", 7), ERROR_SUCCESS);
  const BYTE bytes[] = {1, 2, 3};
  ASSERT_EQ(RegSetValueExA(key, "Mid", 0, REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
  HKEY deep = Create(key, "Sub\\Deep");
  ASSERT_EQ(SetDword(deep, "V", 1), ERROR_SUCCESS);
  RegCloseKey(deep);
  RegCloseKey(key);
  RegCloseKey(Create(HKEY_CLASSES_ROOT, "CLSID"));
}

class RegistryWindowsContractTest : public ::testing::Test {
 protected:
  void Check(const std::vector<SRow>& rows) {
    for (const SRow& row : rows) {
      BuildTree();
      EXPECT_EQ(row.run(), row.expected) << row.call;
    }
  }

  TempStore m_store;
};

// ---- Predefined keys ---------------------------------------------------------------------

// HKEY_LOCAL_MACHINE as a program may hold it: in a DWORD, or with garbage above it.
HKEY FromBits(uint64_t bits) { return reinterpret_cast<HKEY>(static_cast<uintptr_t>(bits)); }

std::string OpenBelow(HKEY parent, const char* subkey) {
  HKEY result = kUntouchedKey;
  const LONG rc = RegOpenKeyExA(parent, subkey, 0, KEY_READ, &result);
  const std::string outcome = Rc(rc) + Result(result);
  if (rc == ERROR_SUCCESS) RegCloseKey(result);
  return outcome;
}

TEST_F(RegistryWindowsContractTest, PredefinedKeysAreKnownByTheirLow32Bits) {
  Check({
      {"RegOpenKeyExA(HKLM sign-extended, Contract)",
       [] { return OpenBelow(FromBits(0xFFFFFFFF80000002u), kContract); }, "rc=0 result=new"},
      {"RegOpenKeyExA(HKLM zero-extended, Contract)",
       [] { return OpenBelow(FromBits(0x80000002u), kContract); }, "rc=0 result=new"},
      {"RegOpenKeyExA(HKLM with another upper half, Contract)",
       [] { return OpenBelow(FromBits(0x1234567880000002u), kContract); }, "rc=0 result=new"},
      {"RegOpenKeyExA(HKCR zero-extended, CLSID)",
       [] { return OpenBelow(FromBits(0x80000000u), "CLSID"); }, "rc=0 result=new"},
      {"RegOpenKeyExA(HKCU zero-extended, Software)",
       [] { return OpenBelow(FromBits(0x80000001u), "Software"); }, "rc=6 result=null"},
      {"RegSetValueExA and RegQueryValueExA on HKLM zero-extended",
       [] {
         const LONG set = SetDword(FromBits(0x80000002u), "Low", 5);
         DWORD value = kUntouched;
         DWORD size = sizeof value;
         const LONG query = RegQueryValueExA(HKEY_LOCAL_MACHINE, "Low", nullptr, nullptr,
                                             reinterpret_cast<BYTE*>(&value), &size);
         RegDeleteValueA(HKEY_LOCAL_MACHINE, "Low");
         return Rc(set) + " " + Rc(query) + Word("value", value);
       },
       "rc=0 rc=0 value=5"},
      {"RegCloseKey(HKLM zero-extended)", [] { return Rc(RegCloseKey(FromBits(0x80000002u))); },
       "rc=0"},
  });
}

// ---- Key paths and result handles --------------------------------------------------------

HKEY Contract() {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kContract, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  return key;
}

std::string CreateBelow(HKEY parent, const char* subkey) {
  HKEY result = kUntouchedKey;
  DWORD disposition = kUntouched;
  const LONG rc = RegCreateKeyExA(parent, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &result, &disposition);
  const std::string outcome = Rc(rc) + Result(result) + Word("disposition", disposition);
  if (rc == ERROR_SUCCESS) RegCloseKey(result);
  return outcome;
}

TEST_F(RegistryWindowsContractTest, KeyPathsAndResultHandles) {
  Check({
      {"RegOpenKeyExA(HKLM, \"Software\\Contract\\\\\")",
       [] { return OpenBelow(HKEY_LOCAL_MACHINE, "Software\\Contract\\\\"); }, "rc=0 result=new"},
      {"RegOpenKeyExA(HKLM, \"Software\\Contract\\\\\\\")",
       [] { return OpenBelow(HKEY_LOCAL_MACHINE, "Software\\Contract\\\\\\"); }, "rc=0 result=new"},
      {"RegCreateKeyExA(HKLM, \"Software\\Contract\\Sub\\\\\")",
       [] { return CreateBelow(HKEY_LOCAL_MACHINE, "Software\\Contract\\Sub\\\\"); },
       "rc=0 result=new disposition=2"},
      {"RegCreateKeyExA(HKLM, \"Software\\Contract\\New\\\\\")",
       [] { return CreateBelow(HKEY_LOCAL_MACHINE, "Software\\Contract\\New\\\\"); },
       "rc=0 result=new disposition=1"},
      {"RegOpenKeyExA(HKLM, \"\\Software\")",
       [] { return OpenBelow(HKEY_LOCAL_MACHINE, "\\Software"); }, "rc=161 result=null"},
      {"RegCreateKeyExA(HKLM, \"\\Software\\Contract\\New\")",
       [] { return CreateBelow(HKEY_LOCAL_MACHINE, "\\Software\\Contract\\New"); },
       "rc=161 result=null disposition=untouched"},
      {"RegDeleteKeyA(HKLM, \"\\Software\\Contract\\Sub\\Deep\")",
       [] { return Rc(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "\\Software\\Contract\\Sub\\Deep")); },
       "rc=161"},
      {"RegOpenKeyExA(HKLM, \"\\\")", [] { return OpenBelow(HKEY_LOCAL_MACHINE, "\\"); },
       "rc=161 result=null"},
      {"RegOpenKeyExA(HKLM, \"Software\\\\Contract\")",
       [] { return OpenBelow(HKEY_LOCAL_MACHINE, "Software\\\\Contract"); }, "rc=1010 result=null"},
      {"RegOpenKeyExA(HKCR, \"\\CLSID\")", [] { return OpenBelow(HKEY_CLASSES_ROOT, "\\CLSID"); },
       "rc=0 result=new"},
      {"RegCreateKeyExA(HKCR, \"\\CLSID\")",
       [] { return CreateBelow(HKEY_CLASSES_ROOT, "\\CLSID"); }, "rc=0 result=new disposition=2"},
      {"RegOpenKeyExA(HKCR, NULL)", [] { return OpenBelow(HKEY_CLASSES_ROOT, nullptr); },
       "rc=0 result=HKEY_CLASSES_ROOT"},
      {"RegOpenKeyExA(HKCR, \"\")", [] { return OpenBelow(HKEY_CLASSES_ROOT, ""); },
       "rc=0 result=HKEY_CLASSES_ROOT"},
      {"RegOpenKeyExA(HKLM, \"\")", [] { return OpenBelow(HKEY_LOCAL_MACHINE, ""); },
       "rc=0 result=new"},
      {"RegOpenKeyExA(NULL, \"Software\")", [] { return OpenBelow(nullptr, "Software"); },
       "rc=6 result=untouched"},
      {"RegCreateKeyExA(NULL, \"Software\")", [] { return CreateBelow(nullptr, "Software"); },
       "rc=6 result=untouched disposition=untouched"},
      {"RegOpenKeyExA(closed handle, \"Sub\")",
       [] {
         HKEY closed = Contract();
         RegCloseKey(closed);
         return OpenBelow(closed, "Sub");
       },
       "rc=6 result=null"},
      {"RegCreateKeyExA(HKLM, Contract, NULL result)",
       [] {
         return Rc(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kContract, 0, nullptr, 0, KEY_ALL_ACCESS,
                                   nullptr, nullptr, nullptr));
       },
       "rc=1010"},
      {"RegOpenKeyExA(HKLM, Contract, NULL result)",
       [] { return Rc(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kContract, 0, KEY_READ, nullptr)); },
       "rc=87"},
  });
}

// ---- RegDeleteTreeA ----------------------------------------------------------------------

// Deletes below the Contract key through a handle to it, and tells what is left.
std::string DeleteTreeThroughHandle(const char* subkey) {
  HKEY key = Contract();
  const LONG rc = RegDeleteTreeA(key, subkey);
  const bool kept = Exists(HKEY_LOCAL_MACHINE, kContract);
  std::string outcome = Rc(rc) + (kept ? " key=kept" : " key=gone");
  if (kept)
    outcome += " subkeys=" + std::to_string(SubkeyNames(key).size()) +
               " values=" + std::to_string(ValueNames(key).size());
  return outcome + " close=" + std::to_string(RegCloseKey(key));
}

TEST_F(RegistryWindowsContractTest, DeleteTreeOfTheKeyItselfKeepsIt) {
  Check({
      {"RegDeleteTreeA(key, \"\")", [] { return DeleteTreeThroughHandle(""); },
       "rc=0 key=kept subkeys=0 values=0 close=0"},
      {"RegDeleteTreeA(key, NULL)", [] { return DeleteTreeThroughHandle(nullptr); },
       "rc=0 key=kept subkeys=0 values=0 close=0"},
      {"RegDeleteTreeA(key, \"Sub\")", [] { return DeleteTreeThroughHandle("Sub"); },
       "rc=0 key=kept subkeys=0 values=3 close=0"},
  });
}

// ---- RegEnumValueA -----------------------------------------------------------------------

// Bytes as a row shows them: a NUL as \0.
std::string Shown(const void* bytes, size_t size) {
  std::string shown;
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<const char*>(bytes)[i];
    shown += c == '\0' ? std::string("\\0") : std::string(1, c);
  }
  return shown;
}

// RegEnumValueA with buffers of the given sizes, filled with marks beforehand.
std::string EnumValue(DWORD index, DWORD nameCapacity, DWORD dataCapacity) {
  HKEY key = Contract();
  char name[32];
  std::memset(name, '#', sizeof name);
  BYTE data[32];
  std::memset(data, '#', sizeof data);
  DWORD count = nameCapacity;
  DWORD type = kUntouched;
  DWORD size = dataCapacity;
  const LONG rc = RegEnumValueA(key, index, name, &count, nullptr, &type, data, &size);
  RegCloseKey(key);
  const std::string nameText =
      name[0] == '#' ? "untouched" : Shown(name, strnlen(name, sizeof name));
  const std::string dataText = data[0] == '#' ? "untouched" : Shown(data, size);
  return Rc(rc) + " name=" + nameText + Word("count", count) + Word("type", type) +
         Word("size", size) + " data=" + dataText;
}

// A name buffer too short still gets the data, when it fits, as Windows fills it.
TEST_F(RegistryWindowsContractTest, EnumValueReportsTypeAndSizeOnMoreData) {
  Check({
      {"RegEnumValueA(0, name 5 of 6, data 32)", [] { return EnumValue(0, 5, 32); },
       "rc=234 name=untouched count=5 type=1 size=7 data=abcdef\\0"},
      {"RegEnumValueA(0, name 0 of 6, data 32)", [] { return EnumValue(0, 0, 32); },
       "rc=234 name=untouched count=0 type=1 size=7 data=abcdef\\0"},
      {"RegEnumValueA(2, name 3 of 4, data 3 of 3)", [] { return EnumValue(2, 3, 3); },
       "rc=234 name=untouched count=3 type=3 size=3 data=\x01\x02\x03"},
      {"RegEnumValueA(0, name 5 of 6, data 2 of 7)", [] { return EnumValue(0, 5, 2); },
       "rc=234 name=untouched count=5 type=1 size=7 data=untouched"},
      {"RegEnumValueA(0, name 32, data 2 of 7)", [] { return EnumValue(0, 32, 2); },
       "rc=234 name=untouched count=32 type=1 size=7 data=untouched"},
      {"RegEnumValueA(0, name 6 of 6, data 7 of 7)", [] { return EnumValue(0, 6, 7); },
       "rc=0 name=Alpha count=5 type=1 size=7 data=abcdef\\0"},
  });
}

// ---- RegQueryValueExA --------------------------------------------------------------------

TEST_F(RegistryWindowsContractTest, QueryValueOutParameters) {
  Check({
      {"RegQueryValueExA(missing, type, NULL data, size)",
       [] {
         HKEY key = Contract();
         DWORD type = kUntouched;
         DWORD size = 100;
         const LONG rc = RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size);
         RegCloseKey(key);
         return Rc(rc) + Word("type", type) + Word("size", size);
       },
       "rc=2 type=untouched size=0"},
      {"RegQueryValueExA(Alpha, &both, data, &both) with both = 8",
       [] {
         HKEY key = Contract();
         char text[8] = "#";
         DWORD both = sizeof text;
         const LONG rc =
             RegQueryValueExA(key, "Alpha", nullptr, &both, reinterpret_cast<BYTE*>(text), &both);
         RegCloseKey(key);
         return Rc(rc) + Word("both", both) + " data=" + text;
       },
       "rc=0 both=7 data=abcdef"},
      {"RegQueryValueExA(Alpha, &both, data, &both) with both = 2",
       [] {
         HKEY key = Contract();
         char text[8] = "#";
         DWORD both = 2;
         const LONG rc =
             RegQueryValueExA(key, "Alpha", nullptr, &both, reinterpret_cast<BYTE*>(text), &both);
         RegCloseKey(key);
         return Rc(rc) + Word("both", both) + " data=" + text;
       },
       "rc=234 both=7 data=#"},
  });
}

// ---- RegSetValueExA with strings ---------------------------------------------------------

// Sets text with size bytes, then reads it back sized by what the store reports, and once
// more into a buffer of the size first given.
std::string SetStringOfSize(DWORD type, const char* text, DWORD size) {
  HKEY key = Contract();
  const LONG set = RegSetValueExA(key, "Text", 0, type, reinterpret_cast<const BYTE*>(text), size);
  DWORD reported = 0;
  RegQueryValueExA(key, "Text", nullptr, nullptr, nullptr, &reported);
  std::string data(reported, '#');
  DWORD filled = reported;
  RegQueryValueExA(key, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(&data[0]), &filled);
  std::string again(size, '#');
  DWORD asFirstGiven = size;
  const LONG query = RegQueryValueExA(key, "Text", nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(&again[0]), &asFirstGiven);
  RegCloseKey(key);
  return Rc(set) + Word("size", reported) + " data=" + Shown(data.data(), data.size()) +
         " query-of-" + std::to_string(size) + ":" + Rc(query);
}

TEST_F(RegistryWindowsContractTest, StringOneByteShortKeepsItsTerminator) {
  Check({
      {"RegSetValueExA(REG_SZ, \"abc\", 3)", [] { return SetStringOfSize(REG_SZ, "abc", 3); },
       "rc=0 size=4 data=abc\\0 query-of-3:rc=234"},
      {"RegSetValueExA(REG_EXPAND_SZ, \"%x%\", 3)",
       [] { return SetStringOfSize(REG_EXPAND_SZ, "%x%", 3); },
       "rc=0 size=4 data=%x%\\0 query-of-3:rc=234"},
      {"RegSetValueExA(REG_SZ, \"abc\", 4)", [] { return SetStringOfSize(REG_SZ, "abc", 4); },
       "rc=0 size=4 data=abc\\0 query-of-4:rc=0"},
      {"RegSetValueExA(REG_SZ, \"abcd\", 3)", [] { return SetStringOfSize(REG_SZ, "abcd", 3); },
       "rc=0 size=3 data=abc query-of-3:rc=0"},
      {"RegSetValueExA(REG_BINARY, \"abc\", 3)",
       [] { return SetStringOfSize(REG_BINARY, "abc", 3); },
       "rc=0 size=3 data=abc query-of-3:rc=0"},
  });
}

// ---- Value order -------------------------------------------------------------------------

// The Contract key's value names after change, in enumeration order.
std::string ValuesAfter(const std::function<void(HKEY)>& change) {
  HKEY key = Contract();
  change(key);
  std::string names;
  for (const std::string& name : ValueNames(key)) names += (names.empty() ? "" : ",") + name;
  RegCloseKey(key);
  return "values=" + names;
}

TEST_F(RegistryWindowsContractTest, ValuesEnumerateInTheOrderTheyWereMade) {
  Check({
      {"RegEnumValueA(0..) after Alpha, zeta, Mid", [] { return ValuesAfter([](HKEY) {}); },
       "values=Alpha,zeta,Mid"},
      {"RegSetValueExA(ZETA) again",
       [] { return ValuesAfter([](HKEY key) { SetDword(key, "ZETA", 9); }); },
       "values=Alpha,zeta,Mid"},
      {"RegDeleteValueA(Alpha), RegSetValueExA(Alpha)",
       [] {
         return ValuesAfter([](HKEY key) {
           RegDeleteValueA(key, "Alpha");
           SetString(key, "Alpha", "again");
         });
       },
       "values=zeta,Mid,Alpha"},
      {"RegSetValueExA(NULL) after the others",
       [] { return ValuesAfter([](HKEY key) { SetString(key, nullptr, "default"); }); },
       "values=Alpha,zeta,Mid,"},
  });
}

// ---- Volatile keys -----------------------------------------------------------------------

// Creates each subkey of Contract in turn with its options; the outcome of the last, and
// whether the key named by probe exists afterwards.
std::string CreateInTurn(const std::vector<std::pair<const char*, DWORD>>& creates,
                         const char* probe = nullptr) {
  HKEY contract = Contract();
  std::string outcome;
  for (const auto& [subkey, options] : creates) {
    HKEY result = kUntouchedKey;
    DWORD disposition = kUntouched;
    const LONG rc = RegCreateKeyExA(contract, subkey, 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                                    &result, &disposition);
    outcome = Rc(rc) + Result(result) + Word("disposition", disposition);
    if (rc == ERROR_SUCCESS) RegCloseKey(result);
  }
  if (probe)
    outcome += std::string(" ") + probe + (Exists(contract, probe) ? "=exists" : "=absent");
  RegCloseKey(contract);
  return outcome;
}

TEST_F(RegistryWindowsContractTest, VolatileKeysHaveOnlyVolatileSubkeys) {
  Check({
      {"RegCreateKeyExA(Vol, REG_OPTION_VOLATILE)",
       [] {
         return CreateInTurn({{"Vol", REG_OPTION_VOLATILE}});
       },
       "rc=0 result=new disposition=1"},
      {"RegCreateKeyExA(Vol\\Child) below a volatile Vol",
       [] {
         return CreateInTurn({{"Vol", REG_OPTION_VOLATILE}, {"Vol\\Child", 0}});
       },
       "rc=1021 result=null disposition=untouched"},
      {"RegCreateKeyExA(Vol\\A\\B) below a volatile Vol",
       [] {
         return CreateInTurn({{"Vol", REG_OPTION_VOLATILE}, {"Vol\\A\\B", 0}}, "Vol\\A");
       },
       "rc=1021 result=null disposition=untouched Vol\\A=absent"},
      {"RegCreateKeyExA(Vol\\Child, REG_OPTION_VOLATILE) below a volatile Vol",
       [] {
         return CreateInTurn({{"Vol", REG_OPTION_VOLATILE}, {"Vol\\Child", REG_OPTION_VOLATILE}});
       },
       "rc=0 result=new disposition=1"},
      {"RegCreateKeyExA(New\\Deeper, REG_OPTION_VOLATILE), then New\\Other",
       [] {
         return CreateInTurn({{"New\\Deeper", REG_OPTION_VOLATILE}, {"New\\Other", 0}});
       },
       "rc=1021 result=null disposition=untouched"},
      {"RegCreateKeyExA(Vol) again without the option",
       [] {
         return CreateInTurn({{"Vol", REG_OPTION_VOLATILE}, {"Vol", 0}});
       },
       "rc=0 result=new disposition=2"},
      {"RegCreateKeyExA(Sub, REG_OPTION_VOLATILE) of a key that exists",
       [] {
         return CreateInTurn({{"Sub", REG_OPTION_VOLATILE}, {"Sub\\Kept", 0}});
       },
       "rc=0 result=new disposition=1"},
  });
}

}  // namespace
