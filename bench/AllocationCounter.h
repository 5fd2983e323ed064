// Heap allocations (operator new and the malloc family) made by the calling thread so far.
// Per thread, so that the registry's own threads do not count against a measured loop.
#pragma once

long AllocationCountOfThisThread();
