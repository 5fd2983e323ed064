// The test program stands in for the loaded module: DllMain is attached once for the whole
// run with the program's own instance, and detached at the end.
#pragma once

#include <string>

#include <orvane/platform/windows.h>

// The HINSTANCE of the test program itself (its load address).
HINSTANCE TestProgramInstance();
// The full real path of the test program, what GetModuleFileNameA gives for that instance.
std::string TestProgramPath();

// Obtains a factory for the logger class; fails the test if that fails.
IClassFactory* LoggerFactory();
