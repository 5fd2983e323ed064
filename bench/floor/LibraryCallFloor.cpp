// The floor of a client's call into a shared library: the same empty sink, in a library loaded
// as the server is.
#include "EmptySinkTable.h"

extern "C" __attribute__((visibility("default"))) CFloorSink* const* LibraryFloorTable() {
  return EmptySinkTable();
}
