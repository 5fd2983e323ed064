// The calling thread's COM initialisation, shared by the activation functions.
#pragma once

// True while the calling thread holds at least one successful CoInitializeEx.
bool ComIsInitializedOnCurrentThread();
