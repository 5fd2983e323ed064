// A class id as registry keys spell it: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <orvane/platform/windows.h>

constexpr size_t kClassIdTextSize = 39;  // 38 characters and the NUL

HRESULT ClassIdText(REFCLSID classId, char (&text)[kClassIdTextSize]);
