// ACE as a Windows build of Orvane would configure it: ACE's own configuration for Windows
// and the compiler in use, in place of the Linux one that Debian's ACE headers carry. Only
// scripts/check-windows-build.sh puts this folder on an include path.
#ifndef ACE_CONFIG_H_INCLUDED
#define ACE_CONFIG_H_INCLUDED
#include "ace/config-win32.h"
#endif
