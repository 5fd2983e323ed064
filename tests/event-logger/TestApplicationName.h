// What CurrentApplicationName answers in these tests (no log registry is linked).
#pragma once

void SetTestApplicationName(const char* name);
