// Keys: creation, opening, paths, case, enumeration, deletion and handles.
#include <gtest/gtest.h>
#include <orvane/platform/RegistryTransaction.h>
#include <orvane/platform/registry.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform-registry/RegistryTestHelpers.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

// Exercises the registry key calls against a temporary store, comparing return codes, output
// parameters and the keys left behind. Most tests build a small tree with Create(), make the call
// under test and then look at the result through a second route, such as Exists(), SubkeyNames()
// or another handle. Several depend on order: a parent is deleted while its child still exists,
// and a handle is used after its key was deleted and made again. The limits tested are 255
// characters for a name and 512 levels below HKEY_LOCAL_MACHINE.
class RegistryKeyTest : public ::testing::Test {
 protected:
  TempStore m_store;
};

TEST_F(RegistryKeyTest, CreateMakesEveryMissingKeyAndReportsDisposition) {
  DWORD disposition = 0;
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Test\\A\\B", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Test"));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Test\\A"));
  RegCloseKey(key);

  key = Create(HKEY_LOCAL_MACHINE, "Software\\Test\\A\\B", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
  // Only the last key counts: an existing leaf below new parents cannot happen, but a new
  // leaf below existing parents is new.
  key = Create(HKEY_LOCAL_MACHINE, "Software\\Test\\A\\C", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
}

TEST_F(RegistryKeyTest, NamesAreCaseInsensitiveAndCasePreserving) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\MixedCase\\Inner");
  RegCloseKey(key);
  DWORD disposition = 0;
  // Every part of the path differs in case from the stored one, so a case-sensitive match at any
  // level would create a new key.
  key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\mixedcase\\INNER", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);

  HKEY software = nullptr;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "software", software), ERROR_SUCCESS);
  const std::vector<std::string> names = SubkeyNames(software);
  // The later open in another case must not have renamed the key: the spelling used at creation
  // stays.
  EXPECT_NE(std::find(names.begin(), names.end(), "MixedCase"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "mixedcase"), names.end());
  RegCloseKey(software);
}

// The paths are borrowed pointers, so the strings behind them must live as long as the table.
struct SPathCase {
  const char* path;
  LONG expected;
};

TEST_F(RegistryKeyTest, PathFormsFollowWindowsOrAreRefused) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\P\\Q"));
  const std::string longest(255, 'n');
  const std::string tooLong(256, 'n');
  const std::string underLongest = "Software\\P\\" + longest;
  const std::string underTooLong = "Software\\P\\" + tooLong;
  // "Software" is level 1 and the loop adds 512 more, giving 513, one past the deepest level
  // allowed.
  std::string tooDeep = "Software";
  for (int i = 0; i < 512; ++i) tooDeep += "\\d";
  // The key with the 255-character name must exist, or its table entry would report a missing key
  // instead of success.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, underLongest.c_str()));

  const SPathCase cases[] = {
      {"Software\\P\\Q", ERROR_SUCCESS},
      {"software\\p\\q", ERROR_SUCCESS},
      {"Software\\P\\Q\\", ERROR_SUCCESS},  // trailing backslashes, as Windows takes them
      {"Software\\P\\\\", ERROR_SUCCESS},
      {"\\Software\\P", ERROR_BAD_PATHNAME},
      {"Software\\\\P", ERROR_BADKEY},
      {"\\", ERROR_BAD_PATHNAME},
      {"Software\\P\\Missing", ERROR_FILE_NOT_FOUND},
      {underLongest.c_str(), ERROR_SUCCESS},
      {underTooLong.c_str(), ERROR_INVALID_PARAMETER},
      {tooDeep.c_str(), ERROR_INVALID_PARAMETER},
  };
  for (const SPathCase& c : cases) {
    HKEY key = nullptr;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, c.path, key), c.expected) << c.path;
    // A failed open must leave the handle null, and a successful one must set it.
    EXPECT_EQ(key == nullptr, c.expected != ERROR_SUCCESS) << c.path;
    RegCloseKey(key);
    // Malformed paths must get the same code from create and delete as from open. A merely missing
    // key is left out because create would make it, and the valid paths are left out because
    // delete would remove keys that later entries open.
    if (c.expected == ERROR_BADKEY || c.expected == ERROR_BAD_PATHNAME ||
        c.expected == ERROR_INVALID_PARAMETER) {
      EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, c.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr),
                c.expected)
          << c.path;
      EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, c.path), c.expected) << c.path;
    }
  }
}

TEST_F(RegistryKeyTest, EmptyOrNullSubkeyOpensAnotherHandleToTheSameKey) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Same");
  // The cast is needed because a bare nullptr has a type of its own, and the list's elements must
  // agree on one.
  for (const char* subkey : {"", static_cast<const char*>(nullptr)}) {
    HKEY again = nullptr;
    ASSERT_EQ(Open(key, subkey, again), ERROR_SUCCESS);
    ASSERT_NE(again, key);
    // Written through the new handle and read through the old one, which shows that both reach the
    // same key.
    ASSERT_EQ(SetDword(again, "Seen", 7), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(key, "Seen"), 7u);  // the first handle outlives the second
  }
  HKEY viaCreate = Create(key, "");
  EXPECT_EQ(QueryDword(viaCreate, "Seen"), 7u);
  RegCloseKey(viaCreate);
  RegCloseKey(key);
}

TEST_F(RegistryKeyTest, ClassesRootIsMachineSoftwareClasses) {
  // The alias is checked in both directions, each time creating through one name and looking
  // through the other.
  RegCloseKey(Create(HKEY_CLASSES_ROOT, "CLSID\\{0001}\\InprocServer32"));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{0001}\\InprocServer32"));
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\CLASSES\\Other.Prog"));
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "other.prog"));
}

TEST_F(RegistryKeyTest, EnumerationIsInCaseInsensitiveOrderAndEndsWithNoMoreItems) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Order");
  // The names are created out of order, so creation order cannot pass for sorted order.
  for (const char* name : {"c", "_x", "B2", "a1", "b", "A"}) RegCloseKey(Create(key, name));
  // Upper-case order, as Windows sorts: '_' comes after the letters.
  EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"A", "a1", "b", "B2", "c", "_x"}));

  char name[256];
  // Six keys have indexes 0 to 5, so 6 is the first one past the end. The largest value would turn
  // into -1 if it were handled as a signed int.
  for (DWORD index : {6u, 7u, 100000u, 0xFFFFFFFFu}) {
    DWORD length = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
  }
  RegCloseKey(key);
}

TEST_F(RegistryKeyTest, EnumerationNameBufferIsSizedInCharactersWithTheTerminator) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Buffer");
  RegCloseKey(Create(key, "Five5"));
  char name[16] = "untouched";
  // "Five5" has five characters and needs six with its terminator.
  DWORD length = 5;  // no room for the terminator
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  // length is both input and output, so it is set afresh before the second attempt.
  length = 6;
  char className[4] = "xyz";
  DWORD classLength = sizeof className;
  FILETIME written{};
  ASSERT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, className, &classLength, &written),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "Five5");
  // The size passed in counts the terminator and the length handed back does not: 6 in, 5 out.
  EXPECT_EQ(length, 5u);
  // The keys have no class, so the old "xyz" must be replaced by an empty string, with length 0.
  EXPECT_STREQ(className, "");
  EXPECT_EQ(classLength, 0u);
  // A FILETIME counts 100-nanosecond steps from 1601, and its high half is zero only for roughly
  // the first seven minutes. A non-zero half shows that a real time was filled in.
  EXPECT_NE(written.dwHighDateTime, 0u);
  RegCloseKey(key);
}

TEST_F(RegistryKeyTest, DeleteRefusesKeysWithSubkeysAndTheStandingKeys) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Del\\Child");
  ASSERT_EQ(SetString(key, "V", "x"), ERROR_SUCCESS);
  RegCloseKey(key);
  // Tried while the child still exists; the refusal must also leave the child in place for the
  // next delete.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Del"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "software\\del\\CHILD"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Del\\Child"));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Del\\Child"), ERROR_FILE_NOT_FOUND);
  // The values went with the key: a new key of that name starts empty.
  key = Create(HKEY_LOCAL_MACHINE, "Software\\Del\\Child");
  LONG rc = ERROR_SUCCESS;
  // Only the return code matters here. A value that survived the delete would turn up again under
  // the new key.
  Query(key, "V", &rc);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
  // An empty subkey deletes the key of the handle itself.
  EXPECT_EQ(RegDeleteKeyA(key, ""), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Del\\Child"));
  RegCloseKey(key);

  // Nothing was created under Software\\Classes in this test, so its refusal cannot come from
  // subkeys. The empty path stands for HKEY_LOCAL_MACHINE itself.
  for (const char* standing : {"Software\\Classes", "Software", ""})
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, standing), ERROR_ACCESS_DENIED) << standing;
  // The same key as Software\\Classes, reached by its other name.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryKeyTest, DeleteTreeRemovesAKeyWithEverythingBelowIt) {
  // Every key gets a value, so the deletes have both values and subkeys to remove. Software\\Kept
  // is a sibling that must survive the first one.
  for (const char* path : {"Software\\Tree\\A\\Deep", "Software\\Tree\\B", "Software\\Kept"}) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, path);
    ASSERT_EQ(SetString(key, "V", "x"), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "software\\TREE"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Tree"));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Kept"));
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Tree"), ERROR_FILE_NOT_FOUND);

  // A null subkey empties the handle's own key and keeps it.
  HKEY kept = Create(HKEY_LOCAL_MACHINE, "Software\\Kept\\Child");
  RegCloseKey(kept);
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Kept", kept), ERROR_SUCCESS);
  // Software\\Kept has both a value and a subkey by now, and both must go while the handle stays
  // usable.
  EXPECT_EQ(RegDeleteTreeA(kept, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Kept"));
  EXPECT_TRUE(SubkeyNames(kept).empty());
  EXPECT_TRUE(ValueNames(kept).empty());
  RegCloseKey(kept);

  // The first key it may not delete stops it, with that key's error.
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software"), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryKeyTest, HandleToDeletedKeyFailsWithKeyDeletedEvenAfterRecreation) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Gone");
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Gone"), ERROR_SUCCESS);
  // Making the key again shows that a handle is tied to the key it opened and not to the path. If
  // it were looked up by path, the calls below would reach the new key and not report a deleted
  // one.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Gone"));

  DWORD value = 1;
  DWORD size = sizeof value;
  char name[256];
  DWORD length = sizeof name;
  HKEY child = nullptr;
  EXPECT_EQ(RegQueryValueExA(key, "V", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(key, "V", value), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValueA(key, "V"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(Open(key, "Sub", child), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyExA(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_KEY_DELETED);
  // The handle itself is still valid and has to be closed, even though its key is gone.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, BadHandlesGiveInvalidHandle) {
  HKEY closed = Create(HKEY_LOCAL_MACHINE, "Software\\Closed");
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  // In turn: null, a handle already closed, a value never handed out, all bits set, and a
  // predefined root that this registry does not serve.
  const HKEY bad[] = {nullptr, closed, reinterpret_cast<HKEY>(0x1234),
                      reinterpret_cast<HKEY>(~uintptr_t{0}), HKEY_CURRENT_USER};
  for (HKEY key : bad) {
    // A recognisable non-null mark, so that an output left alone can be told from one set to null.
    const HKEY before = reinterpret_cast<HKEY>(1);
    HKEY out = before;
    DWORD size = 0;
    char name[256];
    DWORD length = sizeof name;
    EXPECT_EQ(Open(key, "X", out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(out, key == nullptr ? before : nullptr);  // Windows leaves it for a null parent
    EXPECT_EQ(RegCreateKeyExA(key, "X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
              ERROR_INVALID_HANDLE);
    // For the second entry this is a second close of the same handle, which must be reported and
    // not release anything else.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(key, "V", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(key, "V", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKeyA(key, "X"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValueA(key, "V"), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);  // predefined: nothing to close
  // Closing a predefined root succeeds without making it unusable.
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software"));
}

TEST_F(RegistryKeyTest, NullRequiredPointersGiveInvalidParameter) {
  // The key, its subkey and its value all exist, so in each call below the one bad pointer is the
  // only reason to fail.
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Nulls");
  RegCloseKey(Create(key, "Sub"));
  ASSERT_EQ(SetDword(key, "V", 1), ERROR_SUCCESS);
  DWORD length = 10;
  DWORD reserved = 0;
  char name[256];
  BYTE data[8];
  EXPECT_EQ(RegOpenKeyExA(key, "Sub", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExA(key, "Sub", 0, nullptr, 0, KEY_READ, nullptr, nullptr, nullptr),
            ERROR_BADKEY);  // Windows' code for it
  HKEY out = nullptr;
  // A null subkey is refused for create, while an empty one opens the handle's own key.
  EXPECT_EQ(RegCreateKeyExA(key, nullptr, 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr),
            ERROR_INVALID_PARAMETER);
  // Delete likewise tells null from empty: an empty subkey would delete the handle's own key, so
  // null must not be taken to mean the same.
  EXPECT_EQ(RegDeleteKeyA(key, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKeyExA(key, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  // The reserved parameter must be null, even though the pointer given here is a valid one.
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, &reserved, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  // A class buffer is given without the variable that holds its size.
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, name, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValueA(key, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValueA(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  // A data buffer without a size gives the call no way to know how much it may write.
  EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, data, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key, "V", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key, "V", &reserved, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  // Null data is wrong here because the count says that there are 4 bytes to read.
  EXPECT_EQ(RegSetValueExA(key, "V", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryKeyTest, HandlesHaveOnlyTheRightsTheyWereOpenedWith) {
  HKEY full = Create(HKEY_LOCAL_MACHINE, "Software\\Rights");
  ASSERT_EQ(SetDword(full, "V", 1), ERROR_SUCCESS);
  RegCloseKey(full);

  HKEY reader = nullptr;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Rights", reader, KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(reader, "V"), 1u);
  // Rights go with the handle and not with the process, which wrote this same value through the
  // full handle a moment ago.
  EXPECT_EQ(SetDword(reader, "V", 2), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(reader, "V"), ERROR_ACCESS_DENIED);
  HKEY child = nullptr;
  // Creating a subkey counts as a write to the parent, whatever access is asked for on the new
  // key.
  EXPECT_EQ(RegCreateKeyExA(reader, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_ACCESS_DENIED);
  RegCloseKey(reader);

  HKEY writer = nullptr;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Rights", writer, KEY_WRITE), ERROR_SUCCESS);
  DWORD size = 0;
  char name[256];
  DWORD length = sizeof name;
  // Write access does not imply read access: even asking for the size of a value is refused.
  EXPECT_EQ(RegQueryValueExA(writer, "V", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegEnumKeyExA(writer, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(writer, "V", 3), ERROR_SUCCESS);
  RegCloseKey(writer);
}

TEST_F(RegistryKeyTest, DepthLimitHoldsForRelativeCreates) {
  ASSERT_EQ(OrvaneRegBeginTransaction(), ERROR_SUCCESS);  // one commit for the whole tree
  // One level per call from the deepest handle, as a program building a tree might, meant
  // to reach 30,000 levels: the 513th below HKEY_LOCAL_MACHINE is refused.
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Deep");
  // Software is level 1 and Deep is level 2.
  size_t depth = 2;
  HKEY atDepth500 = nullptr;
  LONG rc = ERROR_SUCCESS;
  // The bound only stops the loop if the limit fails to hold; normally it ends at the break.
  while (depth < 30000) {
    HKEY child = nullptr;
    rc = RegCreateKeyExA(key, "d", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr);
    if (rc != ERROR_SUCCESS) break;
    // The counter rises before the comparison, so it is already the level of the new child.
    if (++depth == 500) atDepth500 = child;
    // Each parent is closed once its child is open, except the handle at level 500, which is kept
    // for the checks below.
    if (key != atDepth500) RegCloseKey(key);
    key = child;
  }
  EXPECT_EQ(rc, static_cast<LONG>(ERROR_INVALID_PARAMETER));
  // 512 is the last level that was made; the refused attempt did not raise the counter.
  EXPECT_EQ(depth, 512u);
  // A relative path that would cross the limit makes nothing; the keys there still open.
  ASSERT_NE(atDepth500, nullptr);
  HKEY refused = nullptr;
  // Thirteen names below level 500 would end at level 513, one too many.
  EXPECT_EQ(RegCreateKeyExA(atDepth500, "a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &refused, nullptr),
            ERROR_INVALID_PARAMETER);
  // "a" alone would be level 501 and fit, so its absence shows that the whole path is refused
  // before anything is made.
  EXPECT_FALSE(Exists(atDepth500, "a"));
  // Twelve names below level 500 end exactly at level 512.
  EXPECT_TRUE(Exists(atDepth500, "d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d"));
  // Under HKEY_CLASSES_ROOT the levels count from HKEY_LOCAL_MACHINE too.
  std::string classesPath = "Deep";
  // HKEY_CLASSES_ROOT is level 2 and "Deep" level 3. The loop adds 509 names, for levels 4 to 512.
  for (int level = 3; level < 512; ++level) classesPath += "\\d";
  HKEY classes = Create(HKEY_CLASSES_ROOT, classesPath.c_str());
  // One more key would be level 513, though it is only 511 levels below HKEY_CLASSES_ROOT.
  EXPECT_EQ(
      RegCreateKeyExA(classes, "over", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &refused, nullptr),
      ERROR_INVALID_PARAMETER);
  RegCloseKey(classes);
  RegCloseKey(atDepth500);
  RegCloseKey(key);
  ASSERT_EQ(OrvaneRegCommitTransaction(), ERROR_SUCCESS);
  // Deleting the tree has to cope with the greatest depth that can be created.
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Deep"), ERROR_SUCCESS);
}

}  // namespace
