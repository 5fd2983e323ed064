// A module that logs through Orvane: what a client needs, and all it needs.
#include <cstdio>

#include <orvane/ModuleLogger.hpp>

int main() {
  orvane::ComInitializer com;                   // once per thread that creates loggers
  orvane::ModuleLogger log("netio", "Billing");  // module netio of application Billing
  if (!log.ok()) {
    std::fprintf(stderr, "no logger: error 0x%08X\n", static_cast<unsigned>(log.status()));
    return 1;
  }
  log.Log(20, "connection refused");            // 20: #Error
  log.Logf(35, "%d invoices sent", 3);          // formatted only if level 35 is written
  log.Stream(40) << "retry in " << 250 << " ms";  // 40: #Debug_1
  return 0;
}
