// A .reg file of one key with many values through the tools that take one: orvane-reg
// import (the parser, the store's writes, the file's check), orvane-ctl check FILE and
// orvane-ctl apply --dry-run (which reads the key back from the store). Each should grow
// linearly: 10 times the values about 10 times the time, where looking names up one by one
// and listing the store's values one offset at a time made it 100 times.
#include <benchmark/benchmark.h>
#include <orvane/platform/registry.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

#include "CtlTool.h"
#include "RatioTable.h"
#include "RegTool.h"

namespace {

const char kKey[] = "Software\\Vantrel\\Logging\\Orvane\\Applications Settings\\BenchFlood";

class CDiscardBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The .reg file of kKey with values m0000000 to m<count - 1>, beside the benchmarks' store.
std::string FloodFile(int count) {
  const std::string store = getenv("ORVANE_REGISTRY");
  const std::string path =
      store.substr(0, store.rfind('/')) + "/flood-" + std::to_string(count) + ".reg";
  std::ofstream file(path);
  file << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" << kKey << "]\n";
  char line[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "\"m%07d\"=dword:%08x\n", i, i % 46);
    file << line;
  }
  return path;
}

void DeleteFlood() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey); }

void BM_RegImportValues(benchmark::State& state) {
  const std::string file = FloodFile(static_cast<int>(state.range(0)));
  CDiscardBuffer discard;
  std::ostream out(&discard);
  regtool::CRegTool tool(out, out);
  for (auto _ : state) {
    state.PauseTiming();
    DeleteFlood();
    state.ResumeTiming();
    if (tool.Run({"import", file}) != 0) state.SkipWithError("import failed");
  }
  DeleteFlood();
  unlink(file.c_str());
}

void BM_CtlCheckValues(benchmark::State& state) {
  const std::string file = FloodFile(static_cast<int>(state.range(0)));
  CDiscardBuffer discard;
  std::ostream out(&discard);
  ctl::CCtlTool tool(out, out);
  for (auto _ : state) {
    if (tool.Run({"check", file}) != 1) state.SkipWithError("check found nothing");
  }
  unlink(file.c_str());
}

void BM_CtlApplyDryRunValues(benchmark::State& state) {
  const std::string file = FloodFile(static_cast<int>(state.range(0)));
  CDiscardBuffer discard;
  std::ostream out(&discard);
  regtool::CRegTool reg(out, out);
  ctl::CCtlTool tool(out, out);
  if (reg.Run({"import", file}) != 0) state.SkipWithError("import failed");
  for (auto _ : state) {
    if (tool.Run({"apply", file, "--dry-run"}) == 1) state.SkipWithError("apply failed");
  }
  DeleteFlood();
  unlink(file.c_str());
}

}  // namespace

BENCHMARK(BM_RegImportValues)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CtlCheckValues)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CtlApplyDryRunValues)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

namespace {
const RatioRow kImport("orvane-reg import, one key: 100,000 / 10,000 values (10 is linear)",
                       "BM_RegImportValues/100000/real_time", "BM_RegImportValues/10000/real_time",
                       RatioRow::kTime, "<= 12");
const RatioRow kCheck("orvane-ctl check FILE, one key: 100,000 / 10,000 values",
                      "BM_CtlCheckValues/100000/real_time", "BM_CtlCheckValues/10000/real_time",
                      RatioRow::kTime, "<= 12");
const RatioRow kApply("orvane-ctl apply --dry-run, one key: 100,000 / 10,000 values",
                      "BM_CtlApplyDryRunValues/100000/real_time",
                      "BM_CtlApplyDryRunValues/10000/real_time", RatioRow::kTime, "<= 12");
}  // namespace
