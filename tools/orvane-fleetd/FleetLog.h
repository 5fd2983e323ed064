// What orvane-fleetd says, logged through Orvane itself as the application "orvane-fleetd",
// module "fleetd", so that an operator routes and raises it like any program's. Until
// Orvane can be reached (not registered in the store), the lines go to standard error.
#pragma once

#include <orvane/ModuleLogger.hpp>

#include <string>

namespace fleetd {

class CFleetLog {
 public:
  CFleetLog();
  void Error(const std::string& text) { Line(20, text); }
  void Warning(const std::string& text) { Line(25, text); }
  void Notice(const std::string& text) { Line(30, text); }
  void Info(const std::string& text) { Line(35, text); }

 private:
  void Line(int level, const std::string& text);

  orvane::ComInitializer m_com;
  orvane::ModuleLogger m_logger;
};

}  // namespace fleetd
