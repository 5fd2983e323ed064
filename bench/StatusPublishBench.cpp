// What a load pays for its status record: the record published again unchanged (the
// record's time is brought up to date) and rewritten, beside a whole load of one module.
#include <benchmark/benchmark.h>

#include <string>

#include <orvane/platform/ProcessStatus.h>

#include "ClientSession.h"
#include "RatioTable.h"

namespace {

// A record as a process of one application and a few modules publishes it.
std::string Record(int variant) {
  return "application=Billing\noutput=3\nfile=/var/log/billing.log\nconfigured=3\n"
         "configured-file=/var/log/billing.log\nmodule=25 invoices\nmodule=42 netio\nmodule=" +
         std::to_string(variant % 2 ? 25 : 35) + " payments\n";
}

void BM_StatusPublishUnchanged(benchmark::State& state) {
  CClientSession::Get();  // the store the record stands beside
  const std::string text = Record(0);
  for (auto _ : state)
    if (OrvanePublishProcessStatus(text.data(), static_cast<DWORD>(text.size())) != ERROR_SUCCESS)
      return state.SkipWithError("cannot publish");
  OrvaneWithdrawProcessStatus();
}

void BM_StatusPublishChanged(benchmark::State& state) {
  CClientSession::Get();
  const std::string texts[2] = {Record(0), Record(1)};
  int variant = 0;
  for (auto _ : state) {
    const std::string& text = texts[variant++ % 2];
    if (OrvanePublishProcessStatus(text.data(), static_cast<DWORD>(text.size())) != ERROR_SUCCESS)
      return state.SkipWithError("cannot publish");
  }
  OrvaneWithdrawProcessStatus();
}

}  // namespace

BENCHMARK(BM_StatusPublishUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusPublishChanged)->Unit(benchmark::kMicrosecond);

namespace {
const RatioRow kPublishUnchanged(
    "status record published unchanged / configuration load of 1 module (time)",
    "BM_StatusPublishUnchanged", "BM_ConfigurationLoad/1", RatioRow::kTime, "(for reference)");
const RatioRow kPublishChanged("status record rewritten / configuration load of 1 module (time)",
                               "BM_StatusPublishChanged", "BM_ConfigurationLoad/1", RatioRow::kTime,
                               "(for reference)");
}  // namespace
