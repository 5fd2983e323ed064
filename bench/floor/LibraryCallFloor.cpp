// The floor of a client's call into a shared library: an empty virtual operation reached
// through a table, in a library loaded as the server is.
#include "IndirectCallFloor.h"

namespace {
struct CEmptySink : CFloorSink {
  void Write(const char*, int, const char*) override {}
};
CEmptySink g_sink;
CFloorSink* g_table[46];
}  // namespace

extern "C" __attribute__((visibility("default"))) CFloorSink* const* LibraryFloorTable() {
  for (auto& entry : g_table) entry = &g_sink;
  return g_table;
}
