// A module that logs through Orvane: what a client needs, and all it needs.
#include <cstdio>

#include <orvane/ModuleLogger.hpp>

orvane::ModuleLogger netio("netio", "Billing");  // module netio of application Billing

int main() {
  if (!netio.ok()) {
    std::fprintf(stderr, "no logger: error 0x%08X\n", static_cast<unsigned>(netio.status()));
    return 1;
  }
  netio.Log(orvane::Level::Error, "connection refused");
  netio.Logf(orvane::Level::Info, "%d invoices sent", 3);  // formatted only if Info is written
  netio.Stream(40) << "retry in " << 250 << " ms";         // a number works too: 40 is Debug_1
  return 0;
}
