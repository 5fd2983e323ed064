#include "sinks/NullLogger.h"

// Constant-initialised and trivially destroyed: usable before any constructor runs and
// after every destructor has.
CNullLogger g_nullLogger;
