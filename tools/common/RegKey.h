// An open registry key that closes itself.
#pragma once

#include <orvane/platform/registry.h>

#include <utility>

namespace regtool {

class CRegKey {
 public:
  CRegKey() = default;
  ~CRegKey() { Reset(); }
  CRegKey(CRegKey&& other) noexcept : m_key(std::exchange(other.m_key, nullptr)) {}
  CRegKey& operator=(CRegKey&& other) noexcept {
    if (this != &other) {
      Reset();
      m_key = std::exchange(other.m_key, nullptr);
    }
    return *this;
  }
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;

  HKEY* Out() {
    Reset();
    return &m_key;
  }
  HKEY Get() const { return m_key; }

 private:
  void Reset() {
    if (m_key) RegCloseKey(m_key);
    m_key = nullptr;
  }

  HKEY m_key = nullptr;
};

}  // namespace regtool
