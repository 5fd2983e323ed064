#include "FleetLog.h"

#include <cstdio>

namespace fleetd {

CFleetLog::CFleetLog() : m_logger("fleetd", "orvane-fleetd") {}

void CFleetLog::Line(int level, const std::string& text) {
  if (m_logger.ok()) {
    m_logger.Log(level, text);
    return;
  }
  static const char* const kNames[] = {"error", "warning", "notice", "info"};
  const int index = level <= 20 ? 0 : level <= 25 ? 1 : level <= 30 ? 2 : 3;
  std::fprintf(stderr, "orvane-fleetd: %s: %s\n", kNames[index], text.c_str());
  std::fflush(stderr);
}

}  // namespace fleetd
