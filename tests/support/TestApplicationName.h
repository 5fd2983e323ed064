// For tests that link the loggers without the log registry: they define
// CurrentApplicationName here, and it answers what the test last set ("" at first).
#pragma once

void SetTestApplicationName(const char* name);
