// The section key of ACE_Configuration_Win32Registry: one open HKEY.
#pragma once

#include <ace/Configuration.h>
#include <orvane/platform/registry.h>

class CAceConfigurationSectionKey : public ACE_Section_Key_Internal {
 public:
  explicit CAceConfigurationSectionKey(HKEY hKey) : m_key(hKey) {}
  ~CAceConfigurationSectionKey() override { RegCloseKey(m_key); }

  CAceConfigurationSectionKey(const CAceConfigurationSectionKey&) = delete;
  CAceConfigurationSectionKey& operator=(const CAceConfigurationSectionKey&) = delete;

  HKEY Key() const { return m_key; }

 private:
  HKEY m_key;
};
