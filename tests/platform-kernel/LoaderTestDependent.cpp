// Loaded by the loader's tests: no export of its own, only a library it depends on.
