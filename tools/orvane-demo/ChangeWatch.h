// Waiting for the running program to follow a change of its settings: polls a condition
// that only a reload can make true.
#pragma once

#include <functional>

// True once condition() holds; false when it still does not after timeoutSeconds. Tells
// every few seconds that it is still waiting, so a long wait does not look like a hang.
bool WaitForChange(const std::function<bool()>& condition, int timeoutSeconds);

// Lets the program run for a while, so its lines can be read.
void LetRun(int milliseconds);
