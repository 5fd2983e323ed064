#include "LoggerClient.h"

#include <orvane/platform/com.h>

CLoggerClient::CLoggerClient() : m_comStatus(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}

CLoggerClient::~CLoggerClient() {
  if (m_logger != nullptr) m_logger->Release();
  if (SUCCEEDED(m_comStatus)) CoUninitialize();
}

HRESULT CLoggerClient::Open(const std::string& application, const std::string& module) {
  if (FAILED(m_comStatus)) return m_comStatus;
  HRESULT hr = CoCreateInstance(CLSID_OrvaneLogger, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IModuleLogger, reinterpret_cast<LPVOID*>(&m_logger));
  if (FAILED(hr)) {
    m_logger = nullptr;
    return hr;
  }
  // The application first, so that the module's registration notice carries its name.
  hr = m_logger->RegisterApplication(application.c_str());
  if (SUCCEEDED(hr) && !module.empty()) hr = m_logger->RegisterModule(module.c_str());
  return hr;
}

void CLoggerClient::Log(int level, const std::string& text) {
  if (m_logger != nullptr) m_logger->Log(level, text.c_str());
}

HRESULT CLoggerClient::Reload() { return m_logger != nullptr ? m_logger->Reload() : E_UNEXPECTED; }
