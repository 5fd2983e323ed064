// orvane-reg query of a key with many subkeys. The tool reads one snapshot, in which the
// store lists a key's subkeys in one go: 10 times the subkeys should cost about 10 times
// as much, where listing them one offset at a time cost 100 times.
#include <benchmark/benchmark.h>
#include <orvane/platform/RegistryTransaction.h>
#include <orvane/platform/registry.h>

#include <ostream>
#include <streambuf>
#include <string>

#include "RatioTable.h"
#include "RegTool.h"

namespace {

class CDiscardBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// HKLM\Software\BenchQuery\<count> with subkeys Subkey0 to Subkey<count - 1>.
std::string KeyWithSubkeys(int count) {
  const std::string path = "Software\\BenchQuery\\" + std::to_string(count);
  OrvaneRegBeginTransaction();
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  for (int i = 0; key && i < count; ++i) {
    HKEY subkey = nullptr;
    if (RegCreateKeyExA(key, ("Subkey" + std::to_string(i)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &subkey, nullptr) == ERROR_SUCCESS)
      RegCloseKey(subkey);
  }
  if (key) RegCloseKey(key);
  OrvaneRegCommitTransaction();
  return "HKLM\\" + path;
}

void BM_RegQuerySubkeys(benchmark::State& state) {
  const std::string key = KeyWithSubkeys(static_cast<int>(state.range(0)));
  CDiscardBuffer discard;
  std::ostream out(&discard);
  regtool::CRegTool tool(out, out);
  for (auto _ : state) {
    if (tool.Run({"query", key}) != 0) state.SkipWithError("query failed");
  }
  state.counters["seconds_per_query"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_RegQuerySubkeys)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
const RatioRow kQuery("orvane-reg query, 10,000 subkeys: seconds per query",
                      "BM_RegQuerySubkeys/10000/real_time", "seconds_per_query", RatioRow::kCounter,
                      "<= 0.5");
const RatioRow kLinear("orvane-reg query: 10,000 / 1,000 subkeys (10 is linear)",
                       "BM_RegQuerySubkeys/10000/real_time", "BM_RegQuerySubkeys/1000/real_time",
                       RatioRow::kTime, "<= 20");
}  // namespace
