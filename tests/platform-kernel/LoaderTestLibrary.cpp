// Loaded by the loader's tests: one export of its own.
extern "C" __attribute__((visibility("default"))) int LoaderTestAnswer() { return 42; }
