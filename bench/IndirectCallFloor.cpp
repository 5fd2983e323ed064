// The floor of a suppressed call, kept in a file of its own so that the benchmark cannot see
// the sink's type and must make a real indirect call through the table.
#include "IndirectCallFloor.h"

namespace {
struct CEmptySink : CFloorSink {
  void Write(const char*, int, const char*) override {}
};
CEmptySink g_sink;
CFloorSink* g_table[46];
}  // namespace

CFloorSink* const* FloorTable() {
  for (auto& entry : g_table) entry = &g_sink;
  return g_table;
}
