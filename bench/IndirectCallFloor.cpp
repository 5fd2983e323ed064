// The floor of a suppressed call, kept in a file of its own so that the benchmark cannot see
// the sink's type and must make a real indirect call through the table.
#include "EmptySinkTable.h"

CFloorSink* const* FloorTable() { return EmptySinkTable(); }
