// The machine's settings from the view, written to the store as one transaction.
#pragma once

#include <string>
#include <vector>

#include "FleetLayout.h"
#include "FleetView.h"

namespace fleetd {

struct SWriteOutcome {
  bool written = false;    // the store holds the view's settings now
  bool published = false;  // some scope has settings (else the store was left alone)
  size_t changes = 0;
  std::string problem;  // why not written
  std::vector<std::string> notes;
};

SWriteOutcome WriteMachineSettings(const CFleetView& view, const fleet::CFleetLayout& layout,
                                   const std::vector<std::string>& scopes);

}  // namespace fleetd
