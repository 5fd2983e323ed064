// One logger object for the life of the tool, with COM initialised around it.
#pragma once

#include <string>

#include <orvane/orvane.h>

class CLoggerClient {
 public:
  CLoggerClient();
  ~CLoggerClient();
  CLoggerClient(const CLoggerClient&) = delete;
  CLoggerClient& operator=(const CLoggerClient&) = delete;

  // Creates the object and registers the application, then the module (when not empty).
  HRESULT Open(const std::string& application, const std::string& module);
  void Log(int level, const std::string& text);
  HRESULT Reload();

 private:
  HRESULT m_comStatus;
  IModuleLogger* m_logger = nullptr;
};
