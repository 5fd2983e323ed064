// The settings loader on random trees: random keys and values (any type, any size) below
// the settings root, a random application name, then a load. Invariants: no crash; entry 0
// of every routing table null; every other entry one of the registry's own loggers.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include <orvane/platform/registry.h>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzStore.h"
#include "logregistry/LogRegistry.h"
#include "support/Settings.h"

namespace {

const char* const kKeys[] = {"",
                             "Applications Settings",
                             "Applications Settings\\App",
                             "Applications Settings\\App\\mod",
                             "Applications Settings\\app\\Mod",
                             "Applications Settings\\Other",
                             "Applications Settings\\App\\x\\y"};
const char* const kValues[] = {
    "ReloadTime(millisec)",        "TruncateOutputFile", "Timestamp",      "ThreadID",
    "SuppressUnknownApplications", "OutputLoggerType",   "OutputFilename", "DefaultLogLevel"};
const char* const kApplications[] = {"", "App", "app", "Other", "App\\mod", "Missing"};
const char* const kModules[] = {"mod", "Mod", "x", "y"};
const DWORD kTypes[] = {REG_DWORD,     REG_SZ,       REG_BINARY, REG_QWORD,
                        REG_EXPAND_SZ, REG_MULTI_SZ, REG_NONE};

// File names stay beside the store: a name from the input could point anywhere.
std::string OutputName(CFuzzInput& in) {
  static const char* const kSuffixes[] = {".out", ".out2", ""};
  const unsigned choice = in.Pick(3);
  return choice == 2 ? std::string()
                     : std::getenv("ORVANE_REGISTRY") + std::string(kSuffixes[choice]);
}

void SetRandomValue(CFuzzInput& in) {
  const char* key = in.PickFrom(kKeys);
  const std::string full = std::string(settings::kRoot) + (*key ? std::string("\\") + key : "");
  HKEY handle = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, full.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS)
    return;
  const char* name = in.PickFrom(kValues);
  const DWORD type = in.PickFrom(kTypes);
  std::string data;
  if (type == REG_DWORD) {
    // Levels and types near the edges matter most.
    static const DWORD kEdges[] = {0,  1,  2,  3,   4,          5,          30,
                                   35, 45, 46, 100, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    DWORD value = in.Pick(2) ? in.PickFrom(kEdges)
                             : in.Next() | in.Next() << 8 | in.Next() << 16 | in.Next() << 24;
    data.assign(reinterpret_cast<const char*>(&value), 4);
  } else if (type == REG_QWORD) {
    for (int i = 0; i < 8; ++i) data += static_cast<char>(in.Next());
  } else if (std::string(name) == "OutputFilename") {
    data = OutputName(in);
    data += '\0';
  } else {
    const unsigned length = in.Pick(24);
    for (unsigned i = 0; i < length; ++i) data += static_cast<char>(in.Next());
    if (type == REG_SZ || type == REG_EXPAND_SZ) data += '\0';
  }
  RegSetValueExA(handle, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                 static_cast<DWORD>(data.size()));
  RegCloseKey(handle);
}

bool IsRegistryLogger(CLogRegistry& registry, CLogger* logger) {
  for (const SOutputRow& row : kOutputTable)
    if (logger != nullptr && logger == registry.LoggerOfType(row.type)) return true;
  return false;
}

void CheckTable(CLogRegistry& registry, const LevelTable& table, const char* which) {
  FUZZ_CHECK(table.size() == 46, "%s has %zu entries", which, table.size());
  FUZZ_CHECK(table[0].load() == nullptr, "entry 0 of %s is set", which);
  for (int level = 1; level <= 45; ++level)
    FUZZ_CHECK(IsRegistryLogger(registry, table[level].load()),
               "%s entry %d names no logger of the registry", which, level);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstore::UsePrivateStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  settings::DeleteTree(settings::kRoot);
  CFuzzInput in(data, size);
  CLogRegistry& registry = *CLogRegistrySingleton::instance();
  std::vector<std::atomic<LevelTable*>> tables(std::size(kModules));
  while (!in.Done()) {
    switch (in.Pick(4)) {
      case 0:
      case 1: SetRandomValue(in); break;
      case 2: registry.RegisterApplication(in.PickFrom(kApplications), "fuzz"); break;
      default: {
        const unsigned module = in.Pick(std::size(kModules));
        registry.RegisterModule(kModules[module], &tables[module]);
        break;
      }
    }
    FUZZ_CHECK(registry.Reload() == S_OK, "a load failed on a sound store");
    CheckTable(registry, registry.DefaultTable(), "the default table");
    FUZZ_CHECK(IsRegistryLogger(registry, registry.CurrentLogger()),
               "the current logger is not the registry's");
    for (size_t module = 0; module < std::size(kModules); ++module)
      if (LevelTable* table = tables[module].load()) CheckTable(registry, *table, kModules[module]);
  }
  return 0;
}
