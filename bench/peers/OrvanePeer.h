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
  // A load writes the file logger's buffer out.
  void Drain() const { m_logger.Reload(); }
  const orvane::ModuleLogger& Logger() const { return m_logger; }

 private:
  orvane::ModuleLogger m_logger;
};
