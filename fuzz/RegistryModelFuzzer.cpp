// The registry functions driven by random operation sequences, every answer checked against
// an in-memory model of the Windows semantics: names case-insensitive and case-preserving,
// create/open/delete results, a key with subkeys refused, handles of deleted keys, subkeys
// enumerated in case-insensitive order and values in the order they were made, up to
// ERROR_NO_MORE_ITEMS, value types, sizes and ERROR_MORE_DATA.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <orvane/platform/registry.h>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzStore.h"

namespace {

const char* const kKeyNames[] = {"a", "A", "b", "B", "key", "KEY", "Zed", "m n", "x.y"};
const char* const kValueNames[] = {"", "v", "V", "w", "Data"};
const DWORD kTypes[] = {REG_SZ, REG_DWORD, REG_BINARY, REG_QWORD};

std::string Fold(const std::string& name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

struct MValue {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

struct MKey {
  std::string name;
  bool deleted = false;
  std::map<std::string, int> children;  // folded name -> key id; map order = enum order
  std::vector<MValue> values;           // in the order they were made
};

struct Slot {
  HKEY handle = nullptr;
  int key = -1;
};

class CModelRun {
 public:
  explicit CModelRun(HKEY root) {
    m_keys.push_back(MKey{});
    m_slots[0] = {root, 0};
  }
  ~CModelRun() {
    for (Slot& slot : m_slots)
      if (slot.handle) RegCloseKey(slot.handle);
  }

  void Step(CFuzzInput& in) {
    switch (in.Pick(9)) {
      case 0: return CreateOrOpen(in, true);
      case 1: return CreateOrOpen(in, false);
      case 2: return DeleteKey(in);
      case 3: return SetValue(in);
      case 4: return QueryValue(in);
      case 5: return DeleteValue(in);
      case 6: return EnumKey(in);
      case 7: return EnumValue(in);
      default: return Close(in);
    }
  }

 private:
  // A slot with an open handle, or -1.
  int OpenSlot(CFuzzInput& in) {
    const unsigned start = in.Pick(kSlots);
    for (unsigned i = 0; i < kSlots; ++i) {
      const unsigned slot = (start + i) % kSlots;
      if (m_slots[slot].handle) return static_cast<int>(slot);
    }
    return -1;
  }

  std::vector<std::string> Path(CFuzzInput& in) {
    std::vector<std::string> names(1 + in.Pick(2));
    for (auto& name : names) name = in.PickFrom(kKeyNames);
    return names;
  }

  static std::string Join(const std::vector<std::string>& names) {
    std::string path;
    for (const auto& name : names) path += (path.empty() ? "" : "\\") + name;
    return path;
  }

  void CreateOrOpen(CFuzzInput& in, bool create) {
    const int base = OpenSlot(in);
    if (base < 0) return;
    const unsigned target = 1 + in.Pick(kSlots - 1);
    const std::vector<std::string> names = Path(in);
    HKEY result = reinterpret_cast<HKEY>(1);
    DWORD disposition = 0;
    const LONG rc = create ? RegCreateKeyExA(m_slots[base].handle, Join(names).c_str(), 0, nullptr,
                                             0, KEY_ALL_ACCESS, nullptr, &result, &disposition)
                           : RegOpenKeyExA(m_slots[base].handle, Join(names).c_str(), 0,
                                           KEY_ALL_ACCESS, &result);
    LONG expected = ERROR_SUCCESS;
    int key = m_slots[base].key;
    bool created = false;
    if (m_keys[key].deleted) {
      expected = ERROR_KEY_DELETED;
    } else {
      for (const auto& name : names) {
        auto found = m_keys[key].children.find(Fold(name));
        if (found != m_keys[key].children.end()) {
          key = found->second;
          created = false;
          continue;
        }
        if (!create) {
          expected = ERROR_FILE_NOT_FOUND;
          break;
        }
        m_keys.push_back(MKey{name, false, {}, {}});
        m_keys[key].children[Fold(name)] = static_cast<int>(m_keys.size() - 1);
        key = static_cast<int>(m_keys.size() - 1);
        created = true;
      }
    }
    FUZZ_CHECK(rc == expected, "%s %s: %d, model %d", create ? "create" : "open",
               Join(names).c_str(), rc, expected);
    if (rc != ERROR_SUCCESS) {
      FUZZ_CHECK(result == nullptr, "a failed open left a handle");
      return;
    }
    if (create)
      FUZZ_CHECK(disposition == (created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY),
                 "disposition %lu", static_cast<unsigned long>(disposition));
    if (m_slots[target].handle) RegCloseKey(m_slots[target].handle);
    m_slots[target] = {result, key};
  }

  void DeleteKey(CFuzzInput& in) {
    const int base = OpenSlot(in);
    if (base < 0) return;
    const std::string name = in.PickFrom(kKeyNames);
    const LONG rc = RegDeleteKeyA(m_slots[base].handle, name.c_str());
    MKey& parent = m_keys[m_slots[base].key];
    LONG expected = ERROR_SUCCESS;
    auto found = parent.children.find(Fold(name));
    if (parent.deleted)
      expected = ERROR_KEY_DELETED;
    else if (found == parent.children.end())
      expected = ERROR_FILE_NOT_FOUND;
    else if (!m_keys[found->second].children.empty())
      expected = ERROR_ACCESS_DENIED;
    FUZZ_CHECK(rc == expected, "delete %s: %d, model %d", name.c_str(), rc, expected);
    if (rc == ERROR_SUCCESS) {
      m_keys[found->second].deleted = true;
      parent.children.erase(found);
    }
  }

  void SetValue(CFuzzInput& in) {
    const int slot = OpenSlot(in);
    if (slot < 0) return;
    MValue value{in.PickFrom(kValueNames), in.PickFrom(kTypes), {}};
    size_t length = value.type == REG_DWORD ? 4 : value.type == REG_QWORD ? 8 : in.Pick(9);
    for (size_t i = 0; i < length; ++i) value.data += static_cast<char>(in.Next());
    if (value.type == REG_SZ) value.data += '\0';
    const LONG rc = RegSetValueExA(m_slots[slot].handle, value.name.c_str(), 0, value.type,
                                   reinterpret_cast<const BYTE*>(value.data.data()),
                                   static_cast<DWORD>(value.data.size()));
    MKey& key = m_keys[m_slots[slot].key];
    const LONG expected = key.deleted ? ERROR_KEY_DELETED : ERROR_SUCCESS;
    FUZZ_CHECK(rc == expected, "set %s: %d, model %d", value.name.c_str(), rc, expected);
    if (rc != ERROR_SUCCESS) return;
    const int at = ValueIndex(key, value.name);
    if (at < 0) {
      key.values.push_back(value);
      return;
    }
    key.values[at].type = value.type;  // the first spelling and the place stay
    key.values[at].data = value.data;
  }

  // The value's place in key, or -1.
  static int ValueIndex(const MKey& key, const std::string& name) {
    for (size_t at = 0; at < key.values.size(); ++at)
      if (Fold(key.values[at].name) == Fold(name)) return static_cast<int>(at);
    return -1;
  }

  const MValue* FindValue(const MKey& key, const std::string& name) {
    const int at = ValueIndex(key, name);
    return at < 0 ? nullptr : &key.values[at];
  }

  void QueryValue(CFuzzInput& in) {
    const int slot = OpenSlot(in);
    if (slot < 0) return;
    const std::string name = in.PickFrom(kValueNames);
    const unsigned mode = in.Pick(3);  // size only, a buffer of a random size, a large buffer
    BYTE buffer[64];
    const DWORD room = mode == 1 ? in.Pick(12) : sizeof buffer;
    DWORD size = room;
    DWORD type = 0xFFFF;
    const LONG rc = RegQueryValueExA(m_slots[slot].handle, name.c_str(), nullptr, &type,
                                     mode == 0 ? nullptr : buffer, &size);
    const MKey& key = m_keys[m_slots[slot].key];
    const MValue* value = FindValue(key, name);
    if (key.deleted) {
      FUZZ_CHECK(rc == ERROR_KEY_DELETED, "query on a deleted key: %d", rc);
      return;
    }
    if (value == nullptr) {
      FUZZ_CHECK(rc == ERROR_FILE_NOT_FOUND, "query of a missing value: %d", rc);
      return;
    }
    const DWORD needed = static_cast<DWORD>(value->data.size());
    const bool fits = mode == 0 || needed <= room;
    FUZZ_CHECK(rc == (fits ? ERROR_SUCCESS : ERROR_MORE_DATA), "query %s: %d", name.c_str(), rc);
    FUZZ_CHECK(size == needed, "query %s: size %lu, model %lu", name.c_str(),
               static_cast<unsigned long>(size), static_cast<unsigned long>(needed));
    FUZZ_CHECK(type == value->type, "query %s: type %lu", name.c_str(),
               static_cast<unsigned long>(type));
    if (rc == ERROR_SUCCESS && mode != 0)
      FUZZ_CHECK(std::memcmp(buffer, value->data.data(), needed) == 0, "query %s: other data",
                 name.c_str());
  }

  void DeleteValue(CFuzzInput& in) {
    const int slot = OpenSlot(in);
    if (slot < 0) return;
    const std::string name = in.PickFrom(kValueNames);
    const LONG rc = RegDeleteValueA(m_slots[slot].handle, name.c_str());
    MKey& key = m_keys[m_slots[slot].key];
    const LONG expected = key.deleted            ? ERROR_KEY_DELETED
                          : FindValue(key, name) ? ERROR_SUCCESS
                                                 : ERROR_FILE_NOT_FOUND;
    FUZZ_CHECK(rc == expected, "delete value %s: %d, model %d", name.c_str(), rc, expected);
    if (rc == ERROR_SUCCESS) key.values.erase(key.values.begin() + ValueIndex(key, name));
  }

  void EnumKey(CFuzzInput& in) {
    const int slot = OpenSlot(in);
    if (slot < 0) return;
    const DWORD index = in.Pick(8);
    char name[256];
    const DWORD room = in.Pick(2) ? sizeof name : in.Pick(6);
    DWORD size = room;
    const LONG rc =
        RegEnumKeyExA(m_slots[slot].handle, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    const MKey& key = m_keys[m_slots[slot].key];
    if (key.deleted) {
      FUZZ_CHECK(rc == ERROR_KEY_DELETED, "enum on a deleted key: %d", rc);
      return;
    }
    if (index >= key.children.size()) {
      FUZZ_CHECK(rc == ERROR_NO_MORE_ITEMS, "enum past the end: %d", rc);
      return;
    }
    auto child = key.children.begin();
    std::advance(child, index);
    const std::string& expected = m_keys[child->second].name;
    if (rc == ERROR_MORE_DATA) {
      FUZZ_CHECK(expected.size() + 1 > room, "ERROR_MORE_DATA with room for %s", expected.c_str());
      return;
    }
    FUZZ_CHECK(rc == ERROR_SUCCESS && expected.size() + 1 <= room, "enum %lu: %d",
               static_cast<unsigned long>(index), static_cast<int>(rc));
    FUZZ_CHECK(std::string(name, size) == expected, "enum %lu: %s, model %s",
               static_cast<unsigned long>(index), name, expected.c_str());
  }

  void EnumValue(CFuzzInput& in) {
    const int slot = OpenSlot(in);
    if (slot < 0) return;
    const DWORD index = in.Pick(6);
    char name[256];
    DWORD nameSize = sizeof name, type = 0, dataSize = 0;
    const LONG rc = RegEnumValueA(m_slots[slot].handle, index, name, &nameSize, nullptr, &type,
                                  nullptr, &dataSize);
    const MKey& key = m_keys[m_slots[slot].key];
    if (key.deleted) {
      FUZZ_CHECK(rc == ERROR_KEY_DELETED, "value enum on a deleted key: %d", rc);
      return;
    }
    if (index >= key.values.size()) {
      FUZZ_CHECK(rc == ERROR_NO_MORE_ITEMS, "value enum past the end: %d", rc);
      return;
    }
    const MValue& value = key.values[index];
    FUZZ_CHECK(rc == ERROR_SUCCESS, "value enum %lu: %d", static_cast<unsigned long>(index),
               static_cast<int>(rc));
    FUZZ_CHECK(std::string(name, nameSize) == value.name && type == value.type &&
                   dataSize == value.data.size(),
               "value enum %lu: %s", static_cast<unsigned long>(index), name);
  }

  void Close(CFuzzInput& in) {
    const unsigned slot = 1 + in.Pick(kSlots - 1);
    if (m_slots[slot].handle == nullptr) return;
    FUZZ_CHECK(RegCloseKey(m_slots[slot].handle) == ERROR_SUCCESS, "close");
    m_slots[slot] = {};
  }

  static constexpr unsigned kSlots = 4;
  std::vector<MKey> m_keys;
  Slot m_slots[kSlots];
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstore::UsePrivateStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // long sequences only slow the search down
  // A fresh, empty key for every input: the model starts empty with it.
  static unsigned s_run = 0;
  const std::string rootPath = "Software\\FuzzModel\\" + std::to_string(++s_run);
  HKEY root = nullptr;
  FUZZ_CHECK(RegCreateKeyExA(HKEY_LOCAL_MACHINE, rootPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &root, nullptr) == ERROR_SUCCESS,
             "cannot create the run's key");
  {
    CModelRun run(root);  // closes every handle, the root's included
    CFuzzInput in(data, size);
    while (!in.Done()) run.Step(in);
  }
  return 0;
}
