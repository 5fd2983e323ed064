// A private registry store for a fuzzer's whole run: ORVANE_REGISTRY points at a fresh file
// in a fresh temporary directory, removed at exit.
#pragma once

namespace fuzzstore {

// Idempotent; call from LLVMFuzzerInitialize (or the replay's start).
void UsePrivateStore();

}  // namespace fuzzstore
