// The floor's empty sink and its table. Included by each image that measures a floor, so that
// every image holds its own copy and the call lands in that image.
#pragma once

#include "IndirectCallFloor.h"

namespace {
struct CEmptySink : CFloorSink {
  void Write(const char*, int, const char*) override {}
};

CFloorSink* const* EmptySinkTable() {
  static CEmptySink sink;
  static CFloorSink* table[46];
  for (auto& entry : table) entry = &sink;
  return table;
}
}  // namespace
