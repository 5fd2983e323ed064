#include "serverkit/ServerModule.h"

LONG g_objectCount = 0;
LONG g_lockCount = 0;
HINSTANCE g_moduleInstance = nullptr;
