// What a read of the store costs a caller: one value through an open handle (a transaction
// of its own), and a settings read as a load makes it (open the key, query, close). A
// configuration load is many of these; BM_ConfigurationLoad shows the whole.
#include <benchmark/benchmark.h>
#include <orvane/platform/registry.h>

#include "RatioTable.h"

namespace {

constexpr const char* kKey = "Software\\BenchStoreRead";

// The key with a DWORD "Level", created once; null when the store refuses.
HKEY OpenBenchKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return nullptr;
  const DWORD level = 30;
  if (RegSetValueExA(key, "Level", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level),
                     sizeof level) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return nullptr;
  }
  return key;
}

LONG QueryLevel(HKEY key) {
  DWORD level = 0;
  DWORD size = sizeof level;
  return RegQueryValueExA(key, "Level", nullptr, nullptr, reinterpret_cast<BYTE*>(&level), &size);
}

void BM_StoreValueRead(benchmark::State& state) {
  HKEY key = OpenBenchKey();
  if (key == nullptr) return state.SkipWithError("no store");
  for (auto _ : state)
    if (QueryLevel(key) != ERROR_SUCCESS) return state.SkipWithError("the read failed");
  RegCloseKey(key);
}

void BM_StoreOpenQueryClose(benchmark::State& state) {
  HKEY made = OpenBenchKey();
  if (made == nullptr) return state.SkipWithError("no store");
  RegCloseKey(made);
  for (auto _ : state) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS ||
        QueryLevel(key) != ERROR_SUCCESS)
      return state.SkipWithError("the read failed");
    RegCloseKey(key);
  }
}

}  // namespace

BENCHMARK(BM_StoreValueRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreOpenQueryClose)->Unit(benchmark::kMicrosecond);

namespace {
const RatioRow kValueRead("store: one value read through an open handle, us", "BM_StoreValueRead",
                          "", RatioRow::kAbsoluteTime, "(for reference)");
const RatioRow kOpenQueryClose("store: open a key, read a value, close it, us",
                               "BM_StoreOpenQueryClose", "", RatioRow::kAbsoluteTime,
                               "(for reference)");
}  // namespace
