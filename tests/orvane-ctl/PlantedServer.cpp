// What another user would plant as a server library: loading it is enough to run its code,
// which leaves a mark at the path ORVANE_TEST_PLANTED_PROOF names.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveAMark() {
  const char* proof = std::getenv("ORVANE_TEST_PLANTED_PROOF");
  if (proof == nullptr) return;
  if (FILE* file = std::fopen(proof, "w")) {
    std::fputs("loaded\n", file);
    std::fclose(file);
  }
}

}  // namespace
