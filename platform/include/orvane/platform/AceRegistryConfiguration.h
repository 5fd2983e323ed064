// ACE's configuration interface over the registry functions, as ACE offers it on Windows:
// where ACE has its own (on Windows), that one is ACE_Configuration_Win32Registry.
//
// Every operation returns 0 on success and -1 on failure; the enumerations return 1 past
// their last item. A section key holds its own HKEY, closed when the last copy of the key
// goes away. Construction touches no store, so a configuration per load is cheap.
//
// ACE_Configuration::expand_path with an empty path returns 0 without setting its result
// key (ACE's base class does that, and it cannot be overridden). A key that was never set
// makes every operation here fail with -1, so an empty path is never read as a found key;
// callers that mean "this key" should pass the key itself.
#pragma once

#include <ace/Configuration.h>

#include "registry.h"

#if !defined(ACE_WIN32) || defined(ACE_LACKS_WIN32_REGISTRY)

class ORVANE_PLATFORM_CXX ACE_Configuration_Win32Registry : public ACE_Configuration {
 public:
  // The configuration owns hKey and closes it when it goes (a predefined key needs no close).
  explicit ACE_Configuration_Win32Registry(HKEY hKey);
  ~ACE_Configuration_Win32Registry() override;

  ACE_Configuration_Win32Registry(const ACE_Configuration_Win32Registry&) = delete;
  ACE_Configuration_Win32Registry& operator=(const ACE_Configuration_Win32Registry&) = delete;

  // sub_section may be a backslash-separated path, as RegOpenKeyExA takes it.
  int open_section(const ACE_Configuration_Section_Key& base, const ACE_TCHAR* sub_section,
                   bool create, ACE_Configuration_Section_Key& result) override;
  // sub_section is one key name; with recursive, its whole tree goes.
  int remove_section(const ACE_Configuration_Section_Key& key, const ACE_TCHAR* sub_section,
                     bool recursive) override;
  int enumerate_values(const ACE_Configuration_Section_Key& key, int index, ACE_TString& name,
                       VALUETYPE& type) override;
  int enumerate_sections(const ACE_Configuration_Section_Key& key, int index,
                         ACE_TString& name) override;
  // A null or empty value name is the key's default value.
  int set_string_value(const ACE_Configuration_Section_Key& key, const ACE_TCHAR* name,
                       const ACE_TString& value) override;
  int set_integer_value(const ACE_Configuration_Section_Key& key, const ACE_TCHAR* name,
                        u_int value) override;
  int set_binary_value(const ACE_Configuration_Section_Key& key, const ACE_TCHAR* name,
                       const void* data, size_t length) override;
  // Each get fails on a value of another type: strings are REG_SZ, integers REG_DWORD and
  // binaries REG_BINARY, as on Windows.
  int get_string_value(const ACE_Configuration_Section_Key& key, const ACE_TCHAR* name,
                       ACE_TString& value) override;
  int get_integer_value(const ACE_Configuration_Section_Key& key, const ACE_TCHAR* name,
                        u_int& value) override;
  // data is allocated with new char[]; the caller frees it with delete[].
  int get_binary_value(const ACE_Configuration_Section_Key& key, const ACE_TCHAR* name, void*& data,
                       size_t& length) override;
  int find_value(const ACE_Configuration_Section_Key& key, const ACE_TCHAR* name,
                 VALUETYPE& type) override;
  int remove_value(const ACE_Configuration_Section_Key& key, const ACE_TCHAR* name) override;

 private:
  int load_key(const ACE_Configuration_Section_Key& key, HKEY& hKey);
  int query(const ACE_Configuration_Section_Key& key, const ACE_TCHAR* name, DWORD wantedType,
            std::string& data);
};

#endif  // ACE has none of its own
