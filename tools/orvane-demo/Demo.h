// The demo's story: Billing runs while the operator changes its settings, each change
// shown, then followed by Billing at its next reload.
#pragma once

#include <string>

#include <orvane/platform/windows.h>
#include <orvane/ModuleLogger.hpp>

#include "DemoOptions.h"
#include "Operator.h"

class CDemo {
 public:
  explicit CDemo(const DemoOptions& options) : m_options(options), m_operator(options.regTool) {}

  // 0 when every step went as planned, 1 otherwise.
  int Run();

 private:
  bool RunBilling();
  bool DecorateAndRaise(const orvane::ModuleLogger& invoices);
  bool SwitchToFile();
  bool ShowFile();
  bool SetDword(const std::string& key, const char* name, DWORD value);
  bool SetString(const std::string& key, const char* name, const std::string& value);

  const DemoOptions& m_options;
  COperator m_operator;
};
