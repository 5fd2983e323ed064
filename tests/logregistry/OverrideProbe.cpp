// Prints what the environment override reads in this process: the test runs it as it is and
// as a setuid program.
#include <cstdio>

#include "logregistry/EnvironmentOverride.h"

// An instrumented build's LeakSanitizer cannot inspect a setuid process, which is not
// dumpable (nor read its options from the environment): it would end the probe.
extern "C" int __lsan_is_turned_off() { return 1; }  // NOLINT(bugprone-reserved-identifier)

int main() {
  const CEnvironmentOverride override = CEnvironmentOverride::FromEnvironment();
  std::printf("level=%s output=%s in-force=%d\n", override.LevelText().c_str(),
              override.OutputText().c_str(), override.InForce() ? 1 : 0);
  return 0;
}
