// For tests that make loggers without the log registry: one application name that they hand
// to every logger, and set as the registry's RegisterApplication would ("" at first).
#pragma once

#include "sinks/ApplicationName.h"

CApplicationName& TestApplicationName();
void SetTestApplicationName(const char* name);
