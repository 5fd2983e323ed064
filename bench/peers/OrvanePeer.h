// Orvane as a C++ client uses it: orvane::ModuleLogger, its module at level 35, to a file.
#pragma once

#include <orvane/ModuleLogger.hpp>

#include <string>

#include "BenchSupport.h"

class COrvanePeer {
 public:
  // Points Billing's output at path and makes the helper's object.
  explicit COrvanePeer(const std::string& path);

  void Write() const { m_logger.Log(kLevel, kText); }
  void WriteSuppressed() const { m_logger.Log(40, kText); }
  // Until the last line is in the file: a load has the writer write the queue out at once,
  // and a last line of its own shows when it has.
  void Drain() const;
  const orvane::ModuleLogger& Logger() const { return m_logger; }

 private:
  std::string m_path;
  orvane::ModuleLogger m_logger;
};
