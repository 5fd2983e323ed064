// The one header the component includes for the platform it runs on.
#pragma once

#include "com.h"
#include "kernel.h"
#include "output.h"
#include "registry.h"
#include "types.h"
#include "unknwn.h"
