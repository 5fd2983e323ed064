// A library that is no COM server: it lacks DllGetClassObject.
#include <orvane/platform/types.h>

STDAPI DllCanUnloadNow(void) { return S_OK; }
