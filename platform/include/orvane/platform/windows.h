// The one header the component includes for the platform it runs on: the Win32 subset (on
// Windows, the SDK's) and the platform's extensions the component uses.
#pragma once

#include "ProcessHooks.h"
#include "ThreadName.h"
#include "com.h"
#include "kernel.h"
#include "output.h"
#include "registry.h"
#include "types.h"
#include "unknwn.h"
