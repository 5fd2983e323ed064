// Linked with the loader's tests, so that it comes with the program.
extern "C" __attribute__((visibility("default"))) int LoaderTestLinked() { return 7; }
